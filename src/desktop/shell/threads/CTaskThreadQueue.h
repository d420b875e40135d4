#pragma once

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// Blocking work, such as a web-service call, on a thread of a pool of its own, whose outcome comes back to
// the main thread: to `done`, or to `failed` with what the work threw. Nothing comes back once the queue is
// destroyed or aborted, and work that hasn't begun by then doesn't run; work that runs finishes by itself, on
// its own copies.
class CTaskThreadQueue {
public:
    CTaskThreadQueue() = default;
    ~CTaskThreadQueue() { Abort(); }
    CTaskThreadQueue(const CTaskThreadQueue&) = delete;
    CTaskThreadQueue& operator=(const CTaskThreadQueue&) = delete;

    template <class Result>
    void InvokeAsynch(std::function<Result()> work, std::function<void(Result)> done,
                      std::function<void(const std::exception_ptr&)> failed)
    {
        Pool().start([work = std::move(work), done = std::move(done), failed = std::move(failed),
                      aborted = m_aborted] {
            if (*aborted)
                return;
            try {
                Result result = work();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [done, aborted, result = std::move(result)] {
                        if (!*aborted)
                            done(result);
                    },
                    Qt::QueuedConnection);
            } catch (...) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [failed, aborted, error = std::current_exception()] {
                        if (!*aborted)
                            failed(error);
                    },
                    Qt::QueuedConnection);
            }
        });
    }

    // Main thread only: the outcomes of work that runs now are dropped.
    void Abort() { *m_aborted = true; }

    // Where the work runs. Not the global pool: the work waits for threads of that one, a web-service call's
    // among them, and on them it could take every one and leave none for what it waits for.
    static QThreadPool& Pool();

private:
    std::shared_ptr<std::atomic<bool>> m_aborted = std::make_shared<std::atomic<bool>>(false);
};
