#include "desktop/index/FileWriter.h"

#include <sys/resource.h>
#include <unistd.h>

FileWriter::FileWriter(std::function<void(std::size_t held)> done)
    : m_done(std::move(done)), m_thread([this](const std::stop_token& stop) { run(stop); })
{
}

FileWriter::~FileWriter()
{
    m_thread.request_stop();
    m_thread.join();
}

void FileWriter::add(std::function<void()> job)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_due.notify_one();
}

std::size_t FileWriter::held()
{
    const std::scoped_lock lock(m_mutex);
    return m_jobs.size();
}

void FileWriter::run(const std::stop_token& stop)
{
    // A little below the window, as are the threads that a job starts, which take this thread's priority:
    // several writing at once beside a busy machine's other work kept the window's thread waiting for a
    // processor.
    constexpr int kBelowTheWindow = 5;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowTheWindow);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Asked to stop, it still does what it holds.
        m_due.wait(lock, stop, [this] { return !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) { // The job's own failure, which it has no one to tell.
        }
        // What it holds, a slice's files, goes before the lock is taken again: the window adds the next
        // meanwhile.
        job = nullptr;
        if (m_done)
            m_done(held());
        lock.lock();
    }
}
