#include "foundation/scripting/ScriptDictionary.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

#include <csignal>

// A script stopped as it waits for Quillmark, as by Ctrl-C, takes with it the copy of its standard input that
// it kept for Quillmark to import, which is as large as what was piped to it, and the file for its answer;
// what one killed outright leaves, the next script clears.
TEST(ScriptStopped, LeavesNoFileBehind)
{
    using namespace Platform;
    EventEndpoint& endpoint = EventEndpoint::shared();
    ASSERT_TRUE(endpoint.listen(kDesktopProgram));
    int asked = 0;
    endpoint.setHandler(Scripting::kEventClass, Scripting::kRunCommand, [&](const Event&, EventConnection&) {
        ++asked;
        EventReply busy;
        busy.value.set(Scripting::kTryLater, true);
        return busy;
    });
    const QDir temporary(QDir::tempPath());
    for (const int signal : {SIGINT, SIGKILL, SIGTERM, SIGHUP}) {
        QProcess script;
        script.start(Folders::programs() + "/qmscript", {"import", "-", "--document", "Thesis.qmk"});
        script.write(QByteArray(1 << 20, 'x'));
        script.closeWriteChannel();
        asked = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 10'000)) << signal;
        EXPECT_EQ(temporary.entryList(QDir::Files | QDir::Hidden).size(), 2) << signal;
        ::kill(static_cast<pid_t>(script.processId()), signal);
        ASSERT_TRUE(script.waitForFinished(10'000)) << signal;
        EXPECT_EQ(script.exitStatus(), QProcess::CrashExit) << signal;
        if (signal != SIGKILL)
            EXPECT_EQ(temporary.entryList(QDir::Files | QDir::Hidden).join(" ").toStdString(), "") << signal;
    }
    endpoint.close();
}

TEST(ScriptOfAnApplicationThatEnds, IsToldSo)
{
    using namespace Platform;
    EventEndpoint& endpoint = EventEndpoint::shared();
    ASSERT_TRUE(endpoint.listen(kDesktopProgram));
    endpoint.setHandler(Scripting::kEventClass, Scripting::kRunCommand, [&](const Event&, EventConnection&) {
        QTimer::singleShot(0, [&] { endpoint.close(); });
        EventReply busy;
        busy.value.set(Scripting::kTryLater, true);
        return busy;
    });
    QProcess script;
    script.start(Folders::programs() + "/qmscript", {"documents"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, 10'000));
    EXPECT_EQ(script.exitCode(), 1);
    EXPECT_EQ(script.readAllStandardError(), "qmscript: Quillmark ended before it answered.\n");
}
