#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace Platform {

// While it lives, a request to end the program (SIGTERM, as a session's end or `kill` sends) calls
// `terminate` from the event loop on the main thread, in place of ending the program at once. A second
// request, or `grace` after the first while the program still runs, ends it at once as the signal does,
// whatever the main thread is doing. One at a time.
class TerminationSignal {
public:
    TerminationSignal(std::function<void()> terminate, std::chrono::milliseconds grace);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

private:
    void watch(std::chrono::milliseconds grace);

    std::function<void()> m_terminate;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::thread m_watchdog;
};

} // namespace Platform
