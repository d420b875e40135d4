#pragma once

#include "engine/store/Library.h"
#include "engine/store/sql/Connection.h"
#include "foundation/files/FileIdentity.h"

#include <atomic>
#include <future>
#include <span>
#include <vector>

namespace Engine {

// For a change of many records, which reads them one after another and, for records
// all over the file, waits for the disk for each page: threads of their own read the same records a little
// ahead of it, several at a time, so that the pages it asks for are in the system's cache by then. What they
// read is only for that cache; the change reads its own, and a failure here changes nothing of it.
class CacheAhead {
public:
    // What the threads open, which any thread may take over.
    struct Source {
        static Source Of(const Library& library);
        CPath path;
        std::optional<FileIdentity> opened;
        Connection::Mode mode;
    };

    // `numbers`, in the order in which the change reads them, outlive this.
    CacheAhead(const Library& library, std::span<const int> numbers);
    CacheAhead(const Source& source, std::span<const int> numbers);
    ~CacheAhead();
    CacheAhead(const CacheAhead&) = delete;
    CacheAhead& operator=(const CacheAhead&) = delete;

    // The change is at `numbers[index]`.
    void reached(std::size_t index) { m_reached.store(index, std::memory_order_relaxed); }

private:
    void read(Connection& sql);

    std::span<const int> m_numbers;
    std::atomic<std::size_t> m_next = 0;
    std::atomic<std::size_t> m_reached = 0;
    std::atomic<bool> m_ended = false;
    std::vector<std::future<void>> m_readers;
};

} // namespace Engine
