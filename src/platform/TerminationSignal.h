#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Platform {

// While it lives, a request to end the program (SIGTERM, as a session's end or `kill` sends) calls
// `terminate` from the event loop on the main thread, in place of ending the program at once. One at a time.
class TerminationSignal {
public:
    explicit TerminationSignal(std::function<void()> terminate);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

private:
    std::function<void()> m_terminate;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace Platform
