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
        if (loop)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        changed.notify_all();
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
      m_progress(ISoapProgress::CreateInstance(progress))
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
        if (running->loop)
            QMetaObject::invokeMethod(running->loop, &QEventLoop::quit, Qt::QueuedConnection);
        running->changed.notify_all();
    }
    m_connection->cancel();
}

void SoapCall::Invoke(int callId, const Work& work)
{
    m_progress->SetStatusMessage(callId);
    for (;;) {
        try {
            attempt(work);
            return;
        } catch (const CSoapException& failure) {
            if (failure.GetErrorCode() != CSoapException::kProxyAuthentication || !recoverProxyCredentials())
                throw;
        }
    }
}

void SoapCall::attempt(const Work& work)
{
    // The work of a call that was given up may still be ending; the context is its until then.
    if (m_running) {
        std::unique_lock hold(m_running->lock);
        m_running->changed.wait(hold, [&] { return m_running->done; });
    }
    auto state = std::make_shared<CallState>();
    {
        std::lock_guard hold(m_runningLock);
        m_connection->beginCall();
        m_running = state;
    }
    std::shared_ptr<SoapConnection> connection = m_connection;
    QThreadPool::globalInstance()->start([state, connection, work] {
        std::exception_ptr failure;
        try {
            work(connection->context());
        } catch (...) {
            failure = std::current_exception();
        }
        connection->endCall();
        state->finish(std::move(failure));
    });

    std::unique_lock hold(state->lock);
    if (OnMainThread()) {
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
            loop.exec();
            hold.lock();
        }
        state->loop = nullptr;
    } else {
        state->changed.wait(hold, [&] { return state->done || state->cancelled; });
    }
    if (state->cancelled)
        throw CSoapException(CSoapException::kCancelled);
    if (state->failure)
        std::rethrow_exception(state->failure);
}

bool SoapCall::recoverProxyCredentials()
{
    if (!m_connection->hasProxy())
        return false;
    CProxyPrefs prefs;
    prefs.setAddress(UTF8ToWide(m_connection->proxyHost()));
    std::string user, password;
    if (prefs.remember() && prefs.LoadPassword() == 0) {
        user = ToUTF8(prefs.user());
        password = ToUTF8(prefs.m_password);
    }
    bool remember = prefs.remember();
    if (!GetAuthorization("", m_connection->proxyHost(), user, password, remember))
        return false;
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
