/*
 * Turns the first SIGTERM into a function call from the event loop, and ends the process if it is
 * still running after a grace period. The handler feeds two listeners: a socket pair read by a
 * QSocketNotifier, and a semaphore on which the watchdog thread sleeps. The destructor wakes that
 * thread through the same semaphore.
 */
#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {

// The handler only writes a byte for the main thread and posts the semaphore for the watchdog, which is all
// that a signal handler may safely do.
int gSockets[2] = {-1, -1};
sem_t gRequested;

void Handle(int)
{
    const char byte = 1;
    (void)!::write(gSockets[0], &byte, 1);
    ::sem_post(&gRequested);
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> terminate, std::chrono::milliseconds grace)
    : m_terminate(std::move(terminate))
{
    if (gSockets[0] >= 0)
        throw std::logic_error("one termination signal at a time");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSockets) != 0)
        throw std::runtime_error("no socket pair for the termination signal");
    ::sem_init(&gRequested, 0, 0);
    m_notifier = std::make_unique<QSocketNotifier>(gSockets[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        if (::read(gSockets[1], &byte, 1) == 1 && m_terminate)
            m_terminate();
    });
    m_watchdog = std::thread([this, grace] { watch(grace); });
    struct sigaction action = {};
    action.sa_handler = Handle;
    ::sigemptyset(&action.sa_mask);
    // A second request finds the default handler.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    // The handler goes first, because it uses the semaphore and the sockets that are torn down
    // below.
    std::signal(SIGTERM, SIG_DFL);
    {
        // Set before the semaphore is posted, so that the watchdog finds it however early it
        // wakes.
        const std::lock_guard hold(m_lock);
        m_stopping = true;
    }
    m_stopped.notify_all();
    ::sem_post(&gRequested);
    m_watchdog.join();
    ::sem_destroy(&gRequested);
    // The notifier must stop watching its socket before the descriptor is closed.
    m_notifier.reset();
    for (int& socket : gSockets)
        ::close(std::exchange(socket, -1));
}

void TerminationSignal::watch(std::chrono::milliseconds grace)
{
    while (::sem_wait(&gRequested) != 0 && errno == EINTR) {
    }
    std::unique_lock hold(m_lock);
    // True when the destructor asked for the end, before or during the wait; false when the grace
    // has run out.
    if (m_stopped.wait_for(hold, grace, [this] { return m_stopping; }))
        return;
    std::signal(SIGTERM, SIG_DFL);
    ::kill(::getpid(), SIGTERM);
}

} // namespace Platform
