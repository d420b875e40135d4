#include "desktop/shell/threads/CTaskThreadQueue.h"

#include "foundation/failure/StatusError.h"

bool CTaskThreadQueue::Respond(std::function<void()> response)
{
    std::unique_lock lock(m_mutex);
    if (m_aborted)
        return false;
    m_response = Response::Pending;
    QMetaObject::invokeMethod(
        &m_receiver,
        [self = shared_from_this(), response = std::move(response)] {
            if (!self->m_aborted)
                self->finish(RunReportingFailures(response) ? Response::Done : Response::Failed);
        },
        Qt::QueuedConnection);
    m_changed.wait(lock, [this] { return m_aborted || m_response != Response::Pending; });
    return !m_aborted && m_response == Response::Done;
}

void CTaskThreadQueue::Abort()
{
    const std::lock_guard lock(m_mutex);
    m_aborted = true;
    m_changed.notify_all();
}

void CTaskThreadQueue::finish(Response outcome)
{
    const std::lock_guard lock(m_mutex);
    m_response = outcome;
    m_changed.notify_all();
}
