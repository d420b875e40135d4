/*
 * Runs a list of service operations on a pool thread and brings their outcome back as one status,
 * on the thread of the receiver object. Whatever is thrown on the pool is turned into a number
 * there, and the first failure skips the operations left.
 */
#include "engine/sync/SyncTask.h"

#include "web/sync/SyncFailures.h"

#include <QThreadPool>

namespace Engine {

// The pool's work uses this object, so its members may go only once that work is over.
SyncTask::~SyncTask()
{
    if (m_running.valid()) {
        m_server.Cancel();
        m_running.wait();
    }
}

void SyncTask::Invoke(std::vector<Operation> operations, const QMWebSync::Bag& details, Report report)
{
    auto done = std::make_shared<std::promise<void>>();
    m_running = done->get_future();
    // The bag's count isn't touched on the other thread: it works through the caller's pointer.
    const QMWebSync::Bag* bag = &details;
    m_between = m_betweenCalls ? m_betweenCalls() : std::shared_future<void>();
    QThreadPool::globalInstance()->start([this, operations = std::move(operations), bag, done,
                                          between = m_between, report = std::move(report)]() mutable {
        int status = 0;
        const auto goOn = [this] {
            // Thrown as an int, so the handler below reports it like any other status.
            if (m_cancelled)
                throw static_cast<int>(QMWebSync::kCancelledSync);
        };
        try {
            goOn();
            QMWebSync::Authenticate(m_server, *bag);
            for (const Operation operation : operations) {
                goOn();
                operation(m_server, *bag);
            }
            m_server.FreeReplies();
        } catch (int thrown) {
            status = thrown;
        } catch (const CSoapException& failure) {
            status = QMWebSync::Translate(failure).status;
        } catch (...) {
            status = QMWebSync::kOtherFailure;
        }
        if (between.valid())
            between.wait();
        QMetaObject::invokeMethod(
            &m_receiver,
            [this, status, report = std::move(report)] {
                // Cleared first, so that the report finds the task idle and may invoke the next
                // call.
                m_running = {};
                report(status);
            },
            Qt::QueuedConnection);
        // Comes last: it lets a waiting destructor go on, after which this object can't be
        // touched.
        done->set_value();
    });
}

} // namespace Engine
