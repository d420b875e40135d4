#pragma once

#include "desktop/shell/threads/CTaskThreadQueue.h"
#include "desktop/shell/threads/CThreadedTaskException.h"

#include <QObject>

#include <list>
#include <thread>

// Runs blocking work on other threads while the main thread goes on serving the user. The work must not
// touch the engine or a widget, except through CTaskThreadQueue::Respond.
//
// Destroying the queue aborts its requests and waits for their workers, and nothing is reported any more:
// make it the last member of whatever the work uses.
class CMainThreadQueue : public QObject {
public:
    using Work = std::function<void(CTaskThreadQueue&)>;
    // `failure` is null when the work ended without an exception and was not aborted.
    using OnComplete = std::function<void(const CThreadedTaskException* failure)>;

    ~CMainThreadQueue() override;

    // Returns when the work is done, and throws its failure. Meanwhile windows repaint, but commands are
    // held back.
    void Invoke(Work work);
    // Returns at once; `onComplete` is called once, on the main thread.
    void InvokeAsynch(Work work, OnComplete onComplete);
    // The running requests end with CThreadedTaskException::kAborted.
    void Abort();

private:
    struct Request {
        std::shared_ptr<CTaskThreadQueue> queue;
        OnComplete onComplete;
        std::optional<CThreadedTaskException> failure; // The worker's until it has been joined.
        std::thread worker;
    };

    void complete(std::list<Request>::iterator request);

    std::list<Request> m_requests;
};
