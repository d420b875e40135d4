#pragma once

#include "web/SoapException.h"
#include "web/SoapProgress.h"

#include <functional>
#include <memory>
#include <mutex>

struct soap;

namespace Web {

class SoapConnection;
struct CallState;
struct CallCarrier;

// Carries the calls of one front object to a web service. A call from the main thread runs on a thread of
// the pool while the wait serves the window, and the user's cancel (through the progress) ends it; calls in
// quick succession keep one pool thread, and the wait first looks for the end for a moment before it sleeps.
// Another thread makes its call itself, which Cancel ends at its next wait for the connection.
class SoapCall {
public:
    // The call's work: it uses the context and throws CSoapException when it fails. Whatever it throws, the
    // caller's Invoke throws.
    using Work = std::function<void(soap*)>;

    SoapCall(const std::string& address, OVServices::IProgress* progress);
    ~SoapCall();
    SoapCall(const SoapCall&) = delete;
    SoapCall& operator=(const SoapCall&) = delete;

    // Returns when the call succeeded; throws its failure, or code 10000 when it was cancelled. A proxy that
    // asks for credentials is asked again with those the user gives.
    void Invoke(int callId, const Work& work);
    // From any thread: the waiting call ends at once and silently, and so does its work.
    void Cancel();

    SoapConnection& connection() const { return *m_connection; }

private:
    void attempt(const Work& work);
    bool recoverProxyCredentials();

    std::shared_ptr<SoapConnection> m_connection;
    CBasePtr<ISoapProgress> m_progress;
    // Cancel reads it from other threads.
    mutable std::mutex m_runningLock;
    std::shared_ptr<CallState> m_running;
    std::shared_ptr<CallCarrier> m_carrier;
};

} // namespace Web
