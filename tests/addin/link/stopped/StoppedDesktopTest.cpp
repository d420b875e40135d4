#include "addin/document/Guards.h"
#include "addin/document/WordApp.h"
#include "addin/link/CAEDispatchDriver.h"
#include "addin/link/DesktopApplication.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/link/WTServer.h"
#include "addin/messages/Failures.h"
#include "support/OnceProgressShows.h"
#include "support/ProgressWindow.h"
#include "support/addin/AddinTest.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;
using Automation::kNoSink;
using Automation::kOut;
using Automation::RecordSetCall;
using Automation::ServerCall;
using Platform::EventConnection;

namespace {

constexpr const wchar_t* kNotAnswered = L"Quillmark is not responding. Error = 4";
constexpr const wchar_t* kGone = L"Quillmark is not responding. Error = 3";

// The desktop application, stopped as a debugger or a busy main thread stops it, while its add-in works.
class StoppedDesktop : public AddinTest {
protected:
    StoppedDesktop() { write(L"Birds {Smith, 2000 #1} sing."); }

    void signal(int number) { ::kill(static_cast<pid_t>(desktop->processId()), number); }
    // Once the application has gone on and answered what it was asked while it was stopped.
    void resume()
    {
        signal(SIGCONT);
        EXPECT_TRUE(CreateServer_QM()->CanService());
        settle();
    }
    // Does it to the progress window once that shows.
    void onceTheProgressShows(std::function<void(QDialog&)> action) { m_watch.emplace(std::move(action)); }
    // Once the progress window shows, what it says, and then its Cancel pressed.
    void cancelOnceTheProgressShows(QString& prompt)
    {
        onceTheProgressShows([&](QDialog& window) {
            for (const QLabel* label : window.findChildren<QLabel*>())
                prompt += label->text();
            window.findChild<QPushButton*>()->click();
        });
    }

private:
    std::optional<OnceProgressShows> m_watch;
};

} // namespace

// Each command that asks the application first gives up with the message once the application has kept it
// waiting too long, and what the application answers once it goes on leaves the document as it was.
TEST_F(StoppedDesktop, ACommandGivesUpWithTheMessageAndTheLateAnswerChangesNothing)
{
    for (const char* command : {"QMFormatBibliography", "QMFindCitations", "QMInsertSelectedCitations"}) {
        signal(SIGSTOP);
        {
            const EventConnection::LongestWait briefly(200ms);
            run(command);
        }
        EXPECT_EQ(alerts.takeTexts(), std::vector<std::wstring>{kNotAnswered}) << command;
        resume();
        EXPECT_EQ(text(), L"Birds {Smith, 2000 #1} sing.\r") << command;
    }
    run("QMFormatBibliography");
    EXPECT_EQ(text(), L"Birds (Smith 2000) sing.\r\rSmith, A. 2000. Zebra finch song.\r\r");
}

// The window of the wait shows what is waited for, and its Cancel ends the command at once, telling nothing.
TEST_F(StoppedDesktop, TheWaitShowsAProgressWhoseCancelEndsTheCommand)
{
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    QString prompt;
    cancelOnceTheProgressShows(prompt);
    signal(SIGSTOP);
    run("QMFormatBibliography");
    EXPECT_THAT(prompt.toStdString(), testing::HasSubstr("Waiting for Quillmark to answer…"));
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(alerts.takeTexts().empty());
    resume();
    EXPECT_EQ(text(), L"Birds {Smith, 2000 #1} sing.\r");
}

// What would run another command meanwhile, a key binding or the application's own request, is refused as
// while any command runs: the wait is told once.
TEST_F(StoppedDesktop, ACommandAskedForDuringTheWaitIsRefused)
{
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    const EventConnection::LongestWait briefly(500ms);
    onceTheProgressShows([&](QDialog&) { host.runMacro("QMInsertSelectedCitations"); });
    signal(SIGSTOP);
    run("QMFormatBibliography");
    EXPECT_EQ(alerts.takeTexts(), std::vector<std::wstring>{kNotAnswered});
    resume();
}

// A wait within a command leaves the cursor as the command set it.
TEST_F(StoppedDesktop, AWaitLeavesTheCursorOfTheCommand)
{
    signal(SIGSTOP);
    {
        const EventConnection::LongestWait briefly(200ms);
        const WT::stWordWaitCursor cursor;
        EXPECT_THROW(CreateServer_QM()->CanService(), COleDispatchException);
        EXPECT_EQ(gWordApp->Cursor(), Word::Cursor::Wait);
    }
    EXPECT_EQ(gWordApp->Cursor(), Word::Cursor::Normal);
    resume();
}

// An application that ends while a command waits for it, as a crash ends it, ends the command at once, not
// once the wait has run out.
TEST_F(StoppedDesktop, AnApplicationThatEndsDuringACommandEndsItAtOnce)
{
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    onceTheProgressShows([&](QDialog&) { signal(SIGKILL); });
    signal(SIGSTOP);
    run("QMFormatBibliography");
    EXPECT_EQ(alerts.takeTexts(), std::vector<std::wstring>{kGone});
    EXPECT_EQ(text(), L"Birds {Smith, 2000 #1} sing.\r");
}

// A start of the application that never comes to answer is waited for as a call is, and can be cancelled.
TEST_F(StoppedDesktop, AStartThatNeverAnswersShowsItsWaitWhoseCancelEndsIt)
{
    desktop.reset();
    const QString program = (library.folder() / "never-listens").qstring();
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    const QMProgressWindowController::ShowDelay atOnce(0ms);
    QString prompt;
    cancelOnceTheProgressShows(prompt);
    EXPECT_THROW(EnsureServerIsRunning(program), CUserException);
    EXPECT_THAT(prompt.toStdString(), testing::HasSubstr("Starting Quillmark…"));

    QFile started(program + ".pid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.open(QIODevice::ReadOnly); }));
    ::kill(started.readAll().trimmed().toInt(), SIGKILL);
}

// A search that the application answers once the add-in has given up is released: the application would
// keep what it found until the link ended.
TEST_F(StoppedDesktop, ASearchAnsweredAfterTheAddinGaveUpIsReleased)
{
    const CAEDispatchDriver application(EnsureServerIsRunning());
    const auto search = [&] {
        return application.invoke(ServerCall::SearchLibrary, WT::SearchSpec{.Query = L"Smith"}, kOut, kNoSink)
            .parameter<std::int64_t>(2);
    };
    const auto isHeld = [&](std::int64_t recordSet) {
        try {
            CAEDispatchDriver(application.link(), recordSet).invoke(RecordSetCall::GetCount);
            return true;
        } catch (const COleDispatchException&) {
            return false;
        }
    };
    const std::int64_t first = search();
    signal(SIGSTOP);
    {
        const EventConnection::LongestWait briefly(200ms);
        EXPECT_THROW(CreateServer_QM()->SearchLibrary({.Query = L"Smith"}, nullptr), COleDispatchException);
    }
    resume();
    // The application numbers the record sets that it hands out in turn.
    EXPECT_TRUE(isHeld(first));
    EXPECT_FALSE(isHeld(first + 1));
    EXPECT_EQ(search(), first + 2);
}

// A format request that the application took just before it stopped is given up after the time-out: the
// document is scanned in the background again, the user is told, and the result that comes once the
// application goes on is dropped.
TEST_F(StoppedDesktop, AFormatRequestTakenBeforeTheApplicationStoppedIsGivenUp)
{
    desktop.reset();
    desktop.emplace(library.path(), RunningDesktop::Formatting::Held);
    {
        const EventConnection::LongestWait briefly(1s);
        host.runMacro("QMFormatBibliography");
    }
    signal(SIGSTOP);
    ASSERT_TRUE(model()->GetDocState().pendingFormat());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model()->GetDocState().pendingFormat(); }, 5000));
    EXPECT_FALSE(InkwAEHandler::sharedInstance().isAwaitingFormatResult());
    resume();
    desktop->letFormat();
    EXPECT_EQ(alerts.takeTexts(), std::vector<std::wstring>{kNotAnswered});
    EXPECT_EQ(text(), L"Birds {Smith, 2000 #1} sing.\r");
    run("QMFormatBibliography");
    EXPECT_EQ(text(), L"Birds (Smith 2000) sing.\r\rSmith, A. 2000. Zebra finch song.\r\r");
}
