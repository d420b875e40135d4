/*
 * Runs given work in turn on one thread; a single condition variable serves waits for room, for
 * work and for the end, so wake-ups go to all waiters.
 */
#include "programs/qmindex/WorkQueue.h"

WorkQueue::WorkQueue(std::size_t mostWaiting) : m_mostWaiting(mostWaiting), m_thread([this] { run(); }) {}

WorkQueue::~WorkQueue()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_waiting.clear();
        m_ending = true;
    }
    m_changed.notify_all();
}

void WorkQueue::add(std::function<void()> work)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.size() < m_mostWaiting; });
    m_waiting.push_back(std::move(work));
    lock.unlock();
    m_changed.notify_all();
}

void WorkQueue::finish()
{
    std::unique_lock lock(m_mutex);
    // An empty queue isn't enough: the last piece leaves it before it runs.
    m_changed.wait(lock, [this] { return m_waiting.empty() && !m_working; });
    if (std::exception_ptr thrown = std::exchange(m_failure, nullptr))
        std::rethrow_exception(thrown);
}

void WorkQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        // Empty here means m_ending is set, since otherwise the wait ends only with work.
        if (m_waiting.empty())
            return;
        std::function<void()> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_working = true;
        // Pieces passed over still leave the queue, so add and finish don't wait for good.
        const bool passOver = m_failure != nullptr;
        lock.unlock();
        m_changed.notify_all();
        std::exception_ptr thrown;
        try {
            if (!passOver)
                next();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Freed before m_working is cleared, so finish returns only after the work's captures are
        // gone.
        next = {};
        lock.lock();
        m_working = false;
        if (thrown && !m_failure)
            m_failure = thrown;
        m_changed.notify_all();
    }
}
