#include "desktop/index/IndexRuns.h"

#include "platform/Folders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

extern char** environ;

IndexRuns::~IndexRuns()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_ending = true;
        if (m_process)
            ::kill(m_process, SIGKILL);
    }
    if (m_waiting.joinable())
        m_waiting.join();
}

void IndexRuns::request(const QString& dataFolder)
{
    if (!m_due.contains(dataFolder))
        m_due << dataFolder;
    if (!m_running)
        startNext();
}

// Spawned without a copy of the application's memory, which a fork makes: with a large library open that
// took the window a good part of a second. Spawned from a thread of its own, below the window's priority,
// which the process takes from it: a run of a million files keeps several processors busy for a minute,
// and the window's thread, sharing them with it, waited up to 60 ms for its turn; the spawn itself, the
// first after a while, waited up to 48 ms for the loader's pages. What qmindex couldn't index it says on the
// application's own error output.
void IndexRuns::startNext()
{
    if (m_due.isEmpty())
        return;
    if (m_waiting.joinable())
        m_waiting.join(); // It ended with the run before.
    m_running = true;
    m_waiting = std::jthread([this, program = (Platform::Folders::programs() + "/qmindex").toStdString(),
                              folder = m_due.takeFirst().toStdString()] {
        constexpr int kBelowTheWindow = 10;
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowTheWindow);
        char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("index"),
                             const_cast<char*>(folder.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t process = 0;
        {
            const std::scoped_lock lock(m_mutex);
            // One that can't be started is passed over.
            if (m_ending ||
                posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, environ) != 0)
                process = 0;
            m_process = process;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (process) {
            // Until it is reaped its number names no other process, which the destructor may end meanwhile.
            siginfo_t info{};
            while (::waitid(P_PID, id_t(process), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            {
                const std::scoped_lock lock(m_mutex);
                m_process = 0;
            }
            ::waitpid(process, nullptr, 0);
        }
        QMetaObject::invokeMethod(this, &IndexRuns::ended, Qt::QueuedConnection);
    });
}

void IndexRuns::ended()
{
    m_running = false;
    startNext();
}
