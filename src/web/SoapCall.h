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
// A cancelled call returns at once while its work still ends on the pool, so the work owns what it reads
// and writes: copies of the arguments, and results that the caller takes only from a call that succeeded.
class SoapCall {
public:
    // The call's work: it uses the context and throws CSoapException when it fails. Whatever it throws, the
    // caller's Invoke throws.
    using Work = std::function<void(soap*)>;
    // Makes the work of an attempt on the caller's thread, once the context is free of any call before: what
    // the work needs of the caller's is read there, into what the work owns.
    using Preparation = std::function<Work(soap*)>;

    SoapCall(const std::string& address, OVServices::IProgress* progress);
    ~SoapCall();
    SoapCall(const SoapCall&) = delete;
    SoapCall& operator=(const SoapCall&) = delete;

    // Returns when the call succeeded; throws its failure, or code 10000 when it was cancelled. A proxy that
    // asks for credentials is asked again with those the user gives.
    void Invoke(int callId, const Work& work);
    // The same, with the work of each attempt made by `prepare`; whatever that throws, Invoke throws.
    void InvokePrepared(int callId, const Preparation& prepare);
    // From any thread: the waiting call ends at once and silently, and so does its work.
    void Cancel();

    // While it lives, the calls report to the progress of one operation that the program makes
    // (ISoapProgress::SetMaker), which shows the operation's text; where it makes none, to the call's own.
    class Reporting {
    public:
        Reporting(SoapCall& call, int operation);
        ~Reporting();
        Reporting(const Reporting&) = delete;
        Reporting& operator=(const Reporting&) = delete;

    private:
        SoapCall& m_call;
        CBasePtr<ISoapProgress> m_before;
    };

    SoapConnection& connection() const { return *m_connection; }
    // Between calls: frees what the context holds, once the work of a call given up has ended. Each call
    // frees what the one before left there.
    void FreeMemory();

private:
    // The work of a call that was given up may still be ending; the context is its until then.
    void waitForAbandoned();
    void attempt(const Preparation& prepare);
    // False when nobody can be asked for them; throws a cancel when the user declines.
    bool recoverProxyCredentials();

    std::shared_ptr<SoapConnection> m_connection;
    CBasePtr<ISoapProgress> m_progress;
    // Cancel reads it from other threads.
    mutable std::mutex m_runningLock;
    std::shared_ptr<CallState> m_running;
    std::shared_ptr<CallCarrier> m_carrier;
};

} // namespace Web
