#include "addin/link/LinkTest.h"

#include "platform/Folders.h"
#include "support/OnceProgressShows.h"
#include "support/ProgressWindow.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;
using Platform::EventConnection;

namespace {

// The add-in's link in a program of its own, whose document stops it as the application reads it.
class StoppedWordProcessor : public LinkTest {
protected:
    ~StoppedWordProcessor() override
    {
        if (m_search.state() != QProcess::NotRunning) {
            m_search.kill();
            m_search.waitForFinished();
        }
    }

    void startSearch(const QString& tool = "addin_search")
    {
        // In a session of its own: a stopped member of ours would be hung up on when another one ends.
        m_search.setChildProcessModifier([] { ::setsid(); });
        m_search.start(QDir::cleanPath(Platform::Folders::programs() + "/../tools/" + tool), {});
        ASSERT_TRUE(m_search.waitForStarted());
    }
    bool isStopped()
    {
        QFile status(QStringLiteral("/proc/%1/stat").arg(m_search.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = status.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
    }
    void resumeSearch() { ::kill(static_cast<pid_t>(m_search.processId()), SIGCONT); }
    QString searchOutcome()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_search.state() == QProcess::NotRunning; }, 10000));
        return QString::fromUtf8(m_search.readAllStandardOutput());
    }

private:
    QProcess m_search;
};

} // namespace

// The application's wait for the citations of a document whose word processor has stopped shows as a
// progress with a Cancel, and gives up by its time-out or the Cancel, telling the add-in why; what the word
// processor answers once it goes on is dropped, and its next call is answered.
TEST_F(StoppedWordProcessor, TheApplicationsWaitForADocumentGivesUpAndTellsTheAddin)
{
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    const struct {
        std::chrono::milliseconds timeout;
        bool cancels;
        const char* outcome;
    } cases[] = {
        {300ms, false, "failed: The word processor is not responding. Error = 4\nthen answered\n"},
        {10s, true, "failed: Quillmark stopped waiting for the word processor.\nthen answered\n"},
    };
    for (const auto& [timeout, cancels, outcome] : cases) {
        const EventConnection::LongestWait briefly(timeout);
        QString prompt;
        const OnceProgressShows watch([&, cancels](QDialog& window) {
            for (const QLabel* label : window.findChildren<QLabel*>())
                prompt += label->text();
            if (cancels)
                window.findChild<QPushButton*>()->click();
        });
        startSearch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.isEmpty() && !ProgressWindow(); }, 10000));
        EXPECT_THAT(prompt.toStdString(), testing::HasSubstr("Waiting for the word processor to answer…"));
        resumeSearch();
        EXPECT_EQ(searchOutcome(), outcome);
    }
}

// Insert Selected Citations given while the word processor has stopped waits for it to take the command in a
// progress with a Cancel, as the application's other waits for it do. The word processor that goes on inserts
// the references that were selected when the command was given, not those selected by then; a command whose
// wait was cancelled it never carries out.
TEST_F(StoppedWordProcessor, InsertSelectedCitationsWaitsAndInsertsWhatWasSelectedWhenGiven)
{
    closeWordProcessor();
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    for (const bool cancels : {false, true}) {
        startSearch("addin_insert");
        ASSERT_TRUE(QTest::qWaitFor([&] { return isStopped(); }, 10000));
        library.selectRecords(*ListOf({jones}));
        settle();
        QString prompt;
        const OnceProgressShows watch([&](QDialog& window) {
            for (const QLabel* label : window.findChildren<QLabel*>())
                prompt += label->text();
            library.selectRecords(*ListOf({smith}));
            if (cancels)
                window.findChild<QPushButton*>()->click();
            else
                resumeSearch();
        });
        ASSERT_TRUE(run("inkwell.insertSelected"));
        EXPECT_THAT(prompt.toStdString(), testing::HasSubstr("Waiting for the word processor to answer…"));
        if (cancels) {
            // Given again once the word processor goes on, the command inserts what is selected then.
            resumeSearch();
            ASSERT_TRUE(run("inkwell.insertSelected"));
        }
        EXPECT_EQ(searchOutcome(), cancels ? "Smith\n" : "Jönes\n") << cancels;
    }
}
