#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {

// The handler only writes a byte, which is all that a signal handler may safely do; the notifier reads it.
int gSockets[2] = {-1, -1};

void Handle(int)
{
    const char byte = 1;
    (void)!::write(gSockets[0], &byte, 1);
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> terminate) : m_terminate(std::move(terminate))
{
    if (gSockets[0] >= 0)
        throw std::logic_error("one termination signal at a time");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSockets) != 0)
        throw std::runtime_error("no socket pair for the termination signal");
    m_notifier = std::make_unique<QSocketNotifier>(gSockets[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        if (::read(gSockets[1], &byte, 1) == 1 && m_terminate)
            m_terminate();
    });
    struct sigaction action = {};
    action.sa_handler = Handle;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    std::signal(SIGTERM, SIG_DFL);
    m_notifier.reset();
    for (int& socket : gSockets)
        ::close(std::exchange(socket, -1));
}

} // namespace Platform
