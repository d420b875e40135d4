/*
 * Starts one blocking task per thread of the pool, and the constructor returns once all of them
 * run.
 */
#include "support/HeldPool.h"

#include <QThreadPool>

#include <utility>

HeldPool::HeldPool(QThreadPool& pool) : m_pool(pool), m_count(pool.maxThreadCount())
{
    for (int i = 0; i < m_count; ++i)
        m_pool.start([this] {
            m_held.release();
            m_free.acquire();
        });
    m_held.acquire(m_count);
}

void HeldPool::release()
{
    // The count is 0 from the second call on, such as the destructor's after an explicit release.
    m_free.release(std::exchange(m_count, 0));
    m_pool.waitForDone();
}
