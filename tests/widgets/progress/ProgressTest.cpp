#include "support/AlertScript.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QTimer>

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

} // namespace
