/*
 * Gives each piece of work a thread of its own and brings the outcome back through Qt's event
 * queue. The worker stores its failure in its Request and posts complete(), which joins it,
 * removes the request and calls onComplete. Invoke waits for that same path in an event loop.
 * Workers hold iterators into the list, which std::list keeps valid while other requests come and
 * go.
 */
#include "desktop/shell/threads/CMainThreadQueue.h"

#include "foundation/failure/StatusError.h"
#include "widgets/commands/CommandRouter.h"

namespace {

// An exception that left a thread's function would end the program, so each kind becomes a value.
// One of unknown type gets code 0.
std::optional<CThreadedTaskException> failureOf(const CMainThreadQueue::Work& work, CTaskThreadQueue& queue)
{
    try {
        work(queue);
        return std::nullopt;
    } catch (const CThreadedTaskException& failure) {
        return failure;
    } catch (const std::exception& failure) {
        return CThreadedTaskException(CThreadedTaskException::kMessageOnly, failure.what());
    } catch (...) {
        return CThreadedTaskException(0);
    }
}

} // namespace

CMainThreadQueue::~CMainThreadQueue()
{
    Abort();
    for (Request& request : m_requests)
        request.worker.join();
}

void CMainThreadQueue::Invoke(Work work)
{
    const CommandRouter::HoldBack holdBack;
    const QPointer self(this);
    bool done = false;
    // Stays so if the queue is destroyed during the loop: the callback then never runs, and Invoke
    // still has a failure to throw.
    std::optional<CThreadedTaskException> failure = CThreadedTaskException(CThreadedTaskException::kAborted);
    InvokeAsynch(std::move(work), [&](const CThreadedTaskException* outcome) {
        failure = outcome ? std::optional(*outcome) : std::nullopt;
        done = true;
    });
    while (self && !done) {
        // Only a modal window, such as that of a progress bar, may take input.
        const auto input =
            QApplication::activeModalWidget() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | input);
    }
    if (failure)
        throw *failure;
}

void CMainThreadQueue::InvokeAsynch(Work work, OnComplete onComplete)
{
    const auto request = m_requests.insert(
        m_requests.end(), {std::make_shared<CTaskThreadQueue>(*this), std::move(onComplete), {}, {}});
    try {
        request->worker = std::thread([this, request, work = std::move(work)] {
            request->failure = failureOf(work, *request->queue);
            QMetaObject::invokeMethod(this, [this, request] { complete(request); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread was started, so complete() will never come for this request, and the
        // destructor could not join it.
        m_requests.erase(request);
        throw;
    }
}

void CMainThreadQueue::Abort()
{
    for (const Request& request : m_requests)
        request.queue->Abort();
}

void CMainThreadQueue::complete(std::list<Request>::iterator request)
{
    // Posting this call was the worker's last step, so the wait is short, and `failure` may be
    // read after it.
    request->worker.join();
    // Taken out first, since onComplete may destroy the queue.
    Request ended = std::move(*request);
    m_requests.erase(request);
    // An abort replaces whatever the work returned or threw.
    if (ended.queue->IsAborted())
        ended.failure.emplace(CThreadedTaskException::kAborted);
    RunReportingFailures([&] { ended.onComplete(ended.failure ? &*ended.failure : nullptr); });
}
