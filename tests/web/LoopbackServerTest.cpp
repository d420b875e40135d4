#include "support/sync/LoopbackSyncServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr char kServeAndWait[] = "QM_TEST_SERVE_AND_WAIT";

// True once the process has ended, false when it still runs after `milliseconds`.
bool WaitForEnd(pid_t process, int milliseconds)
{
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
    if (descriptor < 0)
        return errno == ESRCH;
    pollfd ended{descriptor, POLLIN, 0};
    const bool done = ::poll(&ended, 1, milliseconds) == 1;
    ::close(descriptor);
    return done;
}

} // namespace

// A test program that crashes, or that a time-out kills, leaves no server of its own serving on.
TEST(LoopbackServers, EndWithTheTestProgramThatStartedThem)
{
    const testing::TestInfo& self = *testing::UnitTest::GetInstance()->current_test_info();
    if (qEnvironmentVariableIsSet(kServeAndWait)) {
        // The program that is killed: it names its server's process, and waits.
        const LoopbackSyncServer server;
        std::printf("server %lld\n", static_cast<long long>(server.processId()));
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    QProcess test;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kServeAndWait, "1");
    test.setProcessEnvironment(environment);
    test.start(QCoreApplication::applicationFilePath(),
               {QString("--gtest_filter=%1.%2").arg(self.test_suite_name(), self.name())});
    pid_t server = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (test.canReadLine()) {
                const QString line = QString(test.readLine()).trimmed();
                if (line.startsWith("server "))
                    server = static_cast<pid_t>(line.section(' ', 1).toLongLong());
            }
            return server > 0 || test.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_GT(server, 0);

    ::kill(static_cast<pid_t>(test.processId()), SIGKILL);
    test.waitForFinished();
    const bool ended = WaitForEnd(server, 20000);
    EXPECT_TRUE(ended) << "The server serves on.";
    if (!ended)
        ::kill(server, SIGKILL);
}
