#include "desktop/index/IndexRuns.h"

#include "platform/Folders.h"

#include <fcntl.h>
#include <spawn.h>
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
// took the window a good part of a second. What qmindex couldn't index it says on the application's own
// error output.
void IndexRuns::startNext()
{
    pid_t process = 0;
    while (!process && !m_due.isEmpty()) {
        const std::string program = (Platform::Folders::programs() + "/qmindex").toStdString();
        const std::string folder = m_due.takeFirst().toStdString();
        char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("index"),
                             const_cast<char*>(folder.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // One that can't be started is passed over.
        if (posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, environ) != 0)
            process = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    if (!process)
        return;
    if (m_waiting.joinable())
        m_waiting.join(); // It ended with the run before.
    m_running = true;
    {
        const std::scoped_lock lock(m_mutex);
        m_process = process;
    }
    m_waiting = std::jthread([this, process] {
        // Until it is reaped its number names no other process, which the destructor may end meanwhile.
        siginfo_t info{};
        while (::waitid(P_PID, id_t(process), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        {
            const std::scoped_lock lock(m_mutex);
            m_process = 0;
        }
        ::waitpid(process, nullptr, 0);
        QMetaObject::invokeMethod(this, &IndexRuns::ended, Qt::QueuedConnection);
    });
}

void IndexRuns::ended()
{
    m_running = false;
    startNext();
}
