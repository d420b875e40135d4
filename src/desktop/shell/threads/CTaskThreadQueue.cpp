/*
 * Makes the one pool at the first call; all queues share it.
 */
#include "desktop/shell/threads/CTaskThreadQueue.h"

QThreadPool& CTaskThreadQueue::Pool()
{
    static QThreadPool pool;
    return pool;
}
