#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// One request as its worker sees it: the way back to the main thread. CMainThreadQueue makes these.
class CTaskThreadQueue : public std::enable_shared_from_this<CTaskThreadQueue> {
public:
    // Responses run in the thread of `receiver`.
    explicit CTaskThreadQueue(QObject& receiver) : m_receiver(receiver) {}

    // Runs `response` on the main thread and waits for it. What it refers to of the worker's may be gone once
    // it has aborted the request. False when it threw, or when the request has been aborted.
    bool Respond(std::function<void()> response);
    // Long work should look at this often, and give up.
    bool IsAborted() const { return m_aborted; }

    // From the main thread; also frees a worker that waits in Respond.
    void Abort();

private:
    enum class Response { Pending, Done, Failed };

    void finish(Response outcome);

    QObject& m_receiver;
    std::atomic<bool> m_aborted = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Response m_response = Response::Done;
};
