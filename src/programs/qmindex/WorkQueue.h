#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that does what it is given in turn, while the giver goes on. What a piece of work threw
// is kept for the giver, and what was given after it is passed over until the giver has been told.
class WorkQueue {
public:
    // At most `mostWaiting` pieces wait: a giver that is far ahead waits for the thread.
    explicit WorkQueue(std::size_t mostWaiting);
    // What it had yet to do goes undone.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // The work, and what it holds, is let go of on the queue's thread.
    void add(std::function<void()> work);
    // Once all that was given is done; throws what a piece threw since the last time.
    void finish();

private:
    void run();

    const std::size_t m_mostWaiting;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_waiting;
    bool m_working = false;
    bool m_ending = false;
    std::exception_ptr m_failure;
    std::jthread m_thread; // Last, so that it has ended before the rest goes.
};
