#include "support/AlertScript.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace std::chrono_literals;

namespace {

struct Progress : testing::Test {
    QMProgressWindowController::TimePoint now;
    QMProgressWindowController::Clock clock = [this] { return now; };
};

TEST_F(Progress, ShowsOnlyForWorkThatIsOrLooksLong)
{
    const struct {
        int maximum, value;
        std::chrono::milliseconds after;
        bool shown;
    } cases[] = {{0, 0, 1900ms, false},   {0, 0, 2100ms, true},    {100, 10, 500ms, true},
                 {100, 10, 300ms, false}, {100, 50, 500ms, false}, {100, 0, 1900ms, false}};
    for (const auto& [maximum, value, after, shown] : cases) {
        QMProgressWindowController progress("Working", 0, maximum, clock);
        progress.beginProgress();
        now += after;
        EXPECT_TRUE(progress.updateProgress(value));
        EXPECT_EQ(QApplication::activeModalWidget() != nullptr, shown) << value << " after " << after.count();
    }
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(Progress, StopsOnlyAfterAConfirmedCancel)
{
    AlertScript alerts;
    QMProgressWindowController progress("Working", 0, 0, clock);
    progress.beginProgress();
    now += 3s;
    progress.checkProgress();
    auto* cancel = QApplication::activeModalWidget()->findChild<QPushButton*>();
    cancel->click();
    EXPECT_TRUE(progress.checkProgress());
    alerts.answer(L"Yes");
    cancel->click();
    EXPECT_FALSE(progress.incrementProgress());

    progress.beginProgressNoCancel();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(QApplication::activeModalWidget()->close());
}

TEST_F(Progress, WorkThatCanBeUndoneStopsWithoutAQuestion)
{
    AlertScript alerts;
    QMProgressWindowController progress("Working", 0, 0, clock);
    progress.setCancelsAtOnce("Stopping");
    now += 3s;
    progress.checkProgress();
    QApplication::activeModalWidget()->findChild<QPushButton*>()->click();
    EXPECT_FALSE(progress.checkProgress());
    EXPECT_TRUE(alerts.takeTexts().empty());
}

TEST_F(Progress, HoldsCommandsBackAndSurvivesAnEndDuringAReport)
{
    const auto progress = Quillmark::CreateProgressCallback();
    EXPECT_FALSE(progress->IncrementProgress());
    progress->BeginProgress(0, 0, "Working");
    progress->BeginProgress(0, 10, "");
    EXPECT_FALSE(progress->IsIndeterminate());
    EXPECT_TRUE(CommandRouter::shared().isHeldBack());

    QTimer::singleShot(0, [&] { progress->EndProgress(); });
    while (CommandRouter::shared().isHeldBack())
        ASSERT_TRUE(progress->CheckProgress());
}

// Work that stops reporting without ending, as after a failure, mustn't leave its window up or the commands
// held back; before it begins, a check lets it go on and a step shows nothing.
TEST_F(Progress, ACallbackLetGoOfClosesItsWindow)
{
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    {
        const auto progress = Quillmark::CreateProgressCallback();
        EXPECT_TRUE(progress->CheckProgress());
        EXPECT_FALSE(progress->UpdateProgress(1));
        EXPECT_FALSE(QApplication::activeModalWidget());
        progress->BeginProgress(0, 0, "Working");
        EXPECT_TRUE(progress->IsIndeterminate());
        std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(progress->CheckProgress());
        ASSERT_TRUE(QApplication::activeModalWidget());
    }
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_FALSE(CommandRouter::shared().isHeldBack());
}

// Work that follows other work with no events served between them, as the change of records follows the
// search for them, serves the window at its first report once the interval since they were last served has
// passed, not only once it has passed since this work began.
TEST_F(Progress, WorkThatFollowsOtherWorkServesTheWindowWhenItIsDue)
{
    QMProgressWindowController("Before").endProgress();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(50ms); // The other work.
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    QMProgressWindowController progress("Working");
    progress.beginProgress();
    EXPECT_TRUE(progress.checkProgress());
    EXPECT_TRUE(served);
    progress.endProgress();
}

// Work that the event loop runs a slice at a time holds the commands back only while a report serves events,
// and its window says so; other work holds them back from its beginning to its end.
TEST_F(Progress, WorkOfTheEventLoopHoldsCommandsBackOnlyWhileItReports)
{
    for (const bool eventLoop : {false, true}) {
        SCOPED_TRACE(eventLoop);
        QMProgressWindowController progress("Working", 0, 0, clock);
        if (eventLoop)
            progress.holdCommandsOnlyInReports();
        progress.beginProgress();
        EXPECT_EQ(CommandRouter::shared().isHeldBack(), !eventLoop);
        bool heldInReport = false;
        QTimer::singleShot(0, [&] { heldInReport = CommandRouter::shared().isHeldBack(); });
        now += 3s;
        EXPECT_TRUE(progress.checkProgress());
        EXPECT_TRUE(heldInReport);
        EXPECT_EQ(CommandRouter::shared().isHeldBack(), !eventLoop);
        ASSERT_TRUE(QApplication::activeModalWidget());
        EXPECT_EQ(QMProgressWindowController::IsWorkOfTheEventLoopInFront(), eventLoop);
        progress.endProgress();
        EXPECT_FALSE(CommandRouter::shared().isHeldBack());
    }
    EXPECT_FALSE(QMProgressWindowController::IsWorkOfTheEventLoopInFront());
}

// The application's Quit, pressed in the window, asks what Cancel asks: Yes stops the work and quits once it
// has ended; No lets the work go on, and the program with it.
TEST_F(Progress, QuitInTheWindowQuitsOnlyOnceTheWorkIsCancelled)
{
    static constexpr Command kQuit{"test.quit", "Quit", "Ctrl+Q", ""};
    CommandRouter& router = CommandRouter::shared();
    router.setQuitCommand(&kQuit);
    int quits = 0;
    CommandTarget::of(qApp).handle(kQuit, [&] { ++quits; });
    for (const auto& [answer, cancelled] : {std::pair{L"No", false}, std::pair{L"Yes", true}}) {
        SCOPED_TRACE(answer);
        AlertScript alerts;
        quits = 0;
        QMProgressWindowController progress("Working", 0, 0, clock);
        progress.beginProgress();
        now += 3s;
        progress.checkProgress();
        alerts.answer(answer);
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(progress.checkProgress(), !cancelled);
        progress.endProgress();
        if (cancelled)
            EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }));
        else
            QTest::qWait(50); // A quit that waited for the work runs 10 ms after it.
        EXPECT_EQ(quits, cancelled ? 1 : 0);
        EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(testing::StartsWith(L"Are you sure")));
    }
    CommandTarget::of(qApp).remove(kQuit);
    router.setQuitCommand(nullptr);
}

} // namespace
