#include "engine/store/sql/LogWriteOut.h"

#include "engine/core/Guard.h"
#include "engine/store/sql/LibraryFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace Engine {

namespace {

// Often enough for the disk to have most of a change of hundreds of megabytes by its commit.
constexpr std::chrono::milliseconds kEvery{10};

} // namespace

LogWriteOut::LogWriteOut(const CPath& library)
{
    // Without it the commit writes all of the log, as it would anyway. The descriptor is only for the
    // system's cache of the file: SQLite holds no lock on the log that closing it could drop.
    const int descriptor = ::open(LibraryFile::LogOf(library).utf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    (void)Guard([&] {
        m_thread = std::async(std::launch::async, [this, descriptor] {
            for (;;) {
                {
                    std::unique_lock lock(m_mutex);
                    if (m_endedChanged.wait_for(lock, kEvery, [&] { return m_ended; }))
                        break;
                }
                // Unlocked: with the disk's queue full it waits, where the change mustn't.
                (void)::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
            }
            ::close(descriptor);
        });
    });
    if (!m_thread.valid())
        ::close(descriptor);
}

LogWriteOut::~LogWriteOut()
{
    if (!m_thread.valid())
        return;
    {
        const std::scoped_lock lock(m_mutex);
        m_ended = true;
    }
    m_endedChanged.notify_all();
    m_thread.wait();
}

} // namespace Engine
