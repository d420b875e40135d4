#include "platform/Folders.h"
#include "support/engine/TestLibrary.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <unistd.h>

using testing::UnorderedElementsAre;

namespace {

// Whether the system has stopped the process, as SIGSTOP stops it.
bool IsStopped(qint64 process)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}

class Program {
public:
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QProcess process;
};

} // namespace

// SIGTERM while the application waits for a word processor that has stopped: the wait gives up at once, as
// its Cancel would, and the program ends as it always ends when asked, storing its libraries, not by the
// signal once its grace has run out.
TEST(EndingWhileWaiting, AWaitForAStoppedWordProcessorGivesUpAndTheProgramEndsInOrder)
{
    TestLibrary library("Test");
    library.add({{Field::Author, L"Smith, A."}, {Field::Title, L"First"}});
    library.close();

    Program desktop;
    desktop.process.setProcessChannelMode(QProcess::ForwardedChannels);
    desktop.process.start(Platform::Folders::programs() + "/quillmark", {library.path().qstring()});
    ASSERT_TRUE(desktop.process.waitForStarted());
    // The last change before the request to end, once the program answers scripts.
    const auto importLast = [] {
        QProcess script;
        script.start(
            Platform::Folders::programs() + "/qmscript",
            {"import", "TY  - JOUR\nAU  - Jones, B.\nTI  - Last\nER  - \n", "--document", "Test.qmk"});
        return script.waitForFinished(60'000) && script.exitCode() == 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(importLast, 60'000));

    // The add-in's link in a program of its own, which stops as the application reads its document. In a
    // session of its own: a stopped member of ours would be hung up on when another one ends.
    Program search;
    search.process.setChildProcessModifier([] { ::setsid(); });
    search.process.start(QDir::cleanPath(Platform::Folders::programs() + "/../tools/addin_search"), {});
    ASSERT_TRUE(search.process.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsStopped(search.process.processId()); }, 30'000));

    ::kill(static_cast<pid_t>(desktop.process.processId()), SIGTERM);
    ASSERT_TRUE(desktop.process.waitForFinished(30'000));
    EXPECT_EQ(desktop.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(desktop.process.exitCode(), 0);

    library.reopen(true);
    EXPECT_THAT(TextsOf(*library.all(), Field::Title), UnorderedElementsAre("First", "Last"));
}
