#include "engine/store/sql/LockDescriptor.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace Engine {

// Runs work, a piece at a time, on a thread with a table of descriptors of its own.
class LockThread {
public:
    LockThread()
    {
        std::thread([this] { serve(); }).detach();
    }

    void run(const std::function<void()>& work)
    {
        const std::scoped_lock turn(m_turn);
        std::unique_lock lock(m_mutex);
        m_work = &work;
        m_failure = nullptr;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_work == nullptr; });
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    // One caller at a time, and no fork in the middle of one.
    std::mutex m_turn;

private:
    [[noreturn]] void serve()
    {
        // The new table holds none of the process's descriptors. Where the system has no such call, these are
        // in the process's table, as in any thread, and the destructor's unlock is what ends their locks.
        (void)::close_range(0, ~0U, CLOSE_RANGE_UNSHARE);
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_work != nullptr; });
            try {
                (*m_work)();
            } catch (...) {
                m_failure = std::current_exception();
            }
            m_work = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_work = nullptr;
    std::exception_ptr m_failure;
};

namespace {

std::mutex gStarting;
LockThread* gThread = nullptr;
// A child of fork() has no copy of the thread, nor of its descriptors: it starts one of its own when it needs
// one. What the parent's held stays reachable.
LockThread* gParentsThread = nullptr;

void beforeFork()
{
    gStarting.lock();
    if (gThread)
        gThread->m_turn.lock();
}

void afterForkInParent()
{
    if (gThread)
        gThread->m_turn.unlock();
    gStarting.unlock();
}

void afterForkInChild()
{
    gParentsThread = std::exchange(gThread, nullptr);
    gStarting.unlock();
}

LockThread* currentThread(bool start)
{
    static const int registered = pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
    (void)registered;
    const std::scoped_lock starting(gStarting);
    if (!gThread && start)
        gThread = new LockThread;
    return gThread;
}

} // namespace

LockDescriptor::LockDescriptor(const std::string& path, const std::function<bool(int descriptor)>& lock,
                               std::function<void(int descriptor)> unlock)
    : m_thread(currentThread(true)), m_unlock(std::move(unlock))
{
    m_thread->run([&] {
        m_descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        m_error = m_descriptor < 0 ? errno : 0;
        m_locked = m_descriptor >= 0 && lock(m_descriptor);
    });
}

LockDescriptor::~LockDescriptor()
{
    // One that a child of fork() inherited as an object belongs to the parent's thread. Undone on a
    // descriptor that no other table holds, the locks end as they would at the close.
    if (isOpen() && m_thread == currentThread(false)) {
        m_thread->run([&] {
            m_unlock(m_descriptor);
            ::close(m_descriptor);
        });
    }
}

} // namespace Engine
