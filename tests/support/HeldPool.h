#pragma once

#include <QSemaphore>

class QThreadPool;

// Keeps every thread of a pool busy while it lives, or until it is released, so that work handed to the pool
// meanwhile waits.
class HeldPool {
public:
    explicit HeldPool(QThreadPool& pool);
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // What waited runs now, and is over on return.
    void release();

private:
    QThreadPool& m_pool;
    int m_count;
    QSemaphore m_held, m_free;
};
