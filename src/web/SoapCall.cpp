#include "web/SoapCall.h"

#include "web/SitePrefs.h"
#include "web/SoapConnection.h"

#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <stdsoap2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace Web {

// What the caller and the thread of the work share; whichever leaves last frees it.
struct CallState {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool cancelled = false;
    std::exception_ptr failure;
    QPointer<QEventLoop> loop;

    void finish(std::exception_ptr result)
    {
        std::lock_guard hold(lock);
        done = true;
        failure = std::move(result);
        end();
    }
    // With the lock held.
    void end()
    {
        if (loop)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        changed.notify_all();
    }
};

namespace {

using Clock = std::chrono::steady_clock;

// A small call is over in a fraction of a millisecond: for that long, the thread that carries the calls waits
// for the next piece of work, and the caller for the end of the call without serving the window.
constexpr auto kCallerWait = std::chrono::microseconds(1000);
constexpr auto kCarrierLinger = std::chrono::microseconds(500);
// A caller on the main thread that waits so still serves the window at least this often.
constexpr auto kServeWindow = std::chrono::milliseconds(10);
// When a wait on the main thread last ran the window's events; only the main thread uses it.
Clock::time_point gWindowServed;

} // namespace

// The pool thread that carries the calls of one front object. It stays a moment after each call for the
// next, so that a series of calls doesn't wake a pool thread for each one; then it goes back to the pool.
struct CallCarrier : std::enable_shared_from_this<CallCarrier> {
    std::mutex lock;
    std::condition_variable posted;
    std::function<void()> next;
    std::atomic<bool> pending = false;
    // A pool thread runs carry().
    bool carrying = false;

    // One piece at a time: the next only once the last has ended.
    void post(std::function<void()> work)
    {
        std::lock_guard hold(lock);
        next = std::move(work);
        pending.store(true, std::memory_order_release);
        if (carrying) {
            posted.notify_one();
            return;
        }
        carrying = true;
        QThreadPool::globalInstance()->start([self = shared_from_this()] { self->carry(); });
    }

    void carry()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard hold(lock);
                if (!pending.load(std::memory_order_relaxed)) {
                    carrying = false;
                    return;
                }
                work = std::move(next);
                next = nullptr;
                pending.store(false, std::memory_order_relaxed);
            }
            work();
            // What the work holds, the connection among it, goes before the wait for the next.
            work = nullptr;
            std::unique_lock hold(lock);
            posted.wait_for(hold, kCarrierLinger, [&] { return pending.load(std::memory_order_relaxed); });
            hold.unlock();
        }
    }
};

namespace {

constexpr int kProgressMilliseconds = 50;

bool OnMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

SoapCall::SoapCall(const std::string& address, OVServices::IProgress* progress)
    : m_connection(std::make_shared<SoapConnection>(address)),
      m_progress(ISoapProgress::CreateInstance(progress)),
      m_carrier(std::make_shared<CallCarrier>())
{
}

SoapCall::~SoapCall()
{
    Cancel();
}

void SoapCall::Cancel()
{
    // Either before a call begins or for the whole of it: never the state of one and the connection of
    // another.
    std::lock_guard holdRunning(m_runningLock);
    if (const std::shared_ptr<CallState>& running = m_running) {
        std::lock_guard hold(running->lock);
        running->cancelled = true;
        running->end();
    }
    m_connection->cancel();
}

SoapCall::Reporting::Reporting(SoapCall& call, int operation) : m_call(call), m_before(call.m_progress)
{
    if (CBasePtr<ISoapProgress> progress = ISoapProgress::MakeForOperation()) {
        progress->SetStatusMessage(operation);
        m_call.m_progress = std::move(progress);
    }
}

SoapCall::Reporting::~Reporting()
{
    m_call.m_progress = std::move(m_before);
}

void SoapCall::Invoke(int callId, const Work& work)
{
    InvokePrepared(callId, [&work](soap*) { return work; });
}

void SoapCall::InvokePrepared(int callId, const Preparation& prepare)
{
    m_progress->SetStatusMessage(callId);
    for (;;) {
        try {
            attempt(prepare);
            return;
        } catch (const CSoapException& failure) {
            if (failure.GetErrorCode() != CSoapException::kProxyAuthentication || !recoverProxyCredentials())
                throw;
        }
    }
}

void SoapCall::waitForAbandoned()
{
    if (m_running) {
        std::unique_lock hold(m_running->lock);
        m_running->changed.wait(hold, [&] { return m_running->done; });
    }
}

void SoapCall::FreeMemory()
{
    waitForAbandoned();
    soap_destroy(m_connection->context());
    soap_end(m_connection->context());
}

void SoapCall::attempt(const Preparation& prepare)
{
    waitForAbandoned();
    // The caller took what it needed of the last call's reply as that call returned: its request and its
    // reply go, so that a long series of calls holds one reply and not every one so far, each of which made
    // the next read into more of the heap. The runtime's tables of the last message are left to the next
    // one's start, which clears them anyway; the connection and its cookies stay.
    soap_destroy(m_connection->context());
    soap_dealloc(m_connection->context(), nullptr);
    auto state = std::make_shared<CallState>();
    {
        std::lock_guard hold(m_runningLock);
        m_connection->beginCall();
        m_running = state;
    }
    // Made once the call has begun, so that a cancel meanwhile counts for it.
    Work work;
    try {
        work = prepare(m_connection->context());
    } catch (...) {
        state->finish(nullptr);
        throw;
    }
    std::shared_ptr<SoapConnection> connection = m_connection;
    auto run = [state, connection, work]() mutable {
        std::exception_ptr failure;
        try {
            work(connection->context());
        } catch (...) {
            failure = std::current_exception();
        }
        // Whatever the runtime made of a reply cut short, the reason is its length.
        if (connection->replyTooLong())
            failure = std::make_exception_ptr(CSoapException(CSoapException::kReplyTooLong));
        // And of one that outlasted its time, that it broke off, as a reply that stalls does.
        else if (connection->callOutlasted())
            failure = std::make_exception_ptr(CSoapException(CSoapException::kEndOfInput));
        connection->endCall();
        // Let go before the caller hears of the end, so that a front object that it frees then is gone with
        // its connection, which the next one can take.
        work = nullptr;
        connection.reset();
        state->finish(std::move(failure));
    };
    const bool mainThread = OnMainThread();
    // Another thread may wait for the call by making it: handing it over would cost two wake-ups of threads
    // for each call. A cancel stops its waits for the connection at once.
    if (!mainThread)
        run();
    else
        m_carrier->post(std::move(run));

    // The main thread may look for the end without serving the window only for a while after it last did.
    std::unique_lock hold(state->lock);
    if (!mainThread || Clock::now() - gWindowServed < kServeWindow)
        state->changed.wait_for(hold, kCallerWait, [&] { return state->done || state->cancelled; });
    if (mainThread && !state->done && !state->cancelled) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer progress;
        QObject::connect(&progress, &QTimer::timeout, &loop, [&] {
            if (!m_progress->HandleEvents())
                Cancel();
        });
        progress.start(kProgressMilliseconds);
        while (!state->done && !state->cancelled) {
            hold.unlock();
            // A program that leaves its loops, as it does when it is asked to end, waits no longer.
            if (loop.exec() < 0)
                Cancel();
            hold.lock();
        }
        state->loop = nullptr;
        gWindowServed = Clock::now();
    } else if (!mainThread) {
        state->changed.wait(hold, [&] { return state->done || state->cancelled; });
    }
    if (state->cancelled)
        throw CSoapException(CSoapException::kCancelled);
    if (state->failure)
        std::rethrow_exception(state->failure);
}

bool SoapCall::recoverProxyCredentials()
{
    if (!m_connection->hasProxy() || !HasAuthorizationPrompt())
        return false;
    CProxyPrefs prefs;
    prefs.setAddress(UTF8ToWide(m_connection->proxyHost()));
    std::string user, password;
    if (prefs.remember() && prefs.LoadPassword() == 0) {
        user = ToUTF8(prefs.user());
        password = ToUTF8(prefs.m_password);
    }
    bool remember = prefs.remember();
    // Declining to give them cancels the call, as any other cancel does.
    if (!GetAuthorization("", m_connection->proxyHost(), m_connection->proxyPort(), user, password, remember))
        throw CSoapException(CSoapException::kCancelled);
    prefs.setRemember(remember);
    if (remember) {
        prefs.setUser(UTF8ToWide(user));
        prefs.m_password = UTF8ToWide(password);
        prefs.SavePassword();
    }
    m_connection->authorize(user, password);
    return true;
}

} // namespace Web
