#pragma once

#include "foundation/files/CPath.h"

#include <condition_variable>
#include <future>
#include <mutex>

namespace Engine {

// For a large change, whose commit waits until the disk has all that the change put in the log: while it
// lives, a thread of its own has the system start writing out what the log holds every few milliseconds, so
// that the disk writes the change's pages while the change goes on, and the commit waits for the last of them
// only. Durability doesn't rest on it: the commit syncs the log as it would without it.
class LogWriteOut {
public:
    explicit LogWriteOut(const CPath& library);
    ~LogWriteOut();
    LogWriteOut(const LogWriteOut&) = delete;
    LogWriteOut& operator=(const LogWriteOut&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_endedChanged;
    bool m_ended = false;
    std::future<void> m_thread;
};

} // namespace Engine
