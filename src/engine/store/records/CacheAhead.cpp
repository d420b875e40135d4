#include "engine/store/records/CacheAhead.h"

#include "engine/core/Guard.h"
#include "engine/store/sql/LibraryFile.h"

#include <algorithm>
#include <thread>

namespace Engine {

namespace {

// Fewer are read sooner than the threads start.
constexpr std::size_t kWorthReadingAhead = 1024;
// Enough reads at once for a disk to serve them side by side.
constexpr int kReaders = 4;
// Records that a reader takes at a time, and how far ahead of the change they may be: pages read much
// earlier may have left the cache again by the time that the change comes to them.
constexpr std::size_t kRecordsPerTake = 32;
constexpr std::size_t kMostAhead = 4096;
// A record read in less time on average was in the system's cache, and so many takes in a row of those end a
// reader.
constexpr std::chrono::microseconds kCachedRead{15};
constexpr int kCachedTakes = 8;

} // namespace

CacheAhead::Source CacheAhead::Source::Of(const Library& library)
{
    return {library.path(), library.file().identity(), library.file().readerMode()};
}

CacheAhead::CacheAhead(const Library& library, std::span<const int> numbers)
    : CacheAhead(Source::Of(library), numbers)
{
}

CacheAhead::CacheAhead(const Source& source, std::span<const int> numbers) : m_numbers(numbers)
{
    if (numbers.size() < kWorthReadingAhead)
        return;
    // Without a thread the change goes on as it would: reading ahead only saves it time.
    (void)Guard([&] {
        for (int reader = 0; reader < kReaders; ++reader) {
            m_readers.push_back(std::async(std::launch::async, [this, source] {
                (void)Guard([&] { read(*LibraryFile::OpenReader(source.path, source.opened, source.mode)); });
            }));
        }
    });
}

CacheAhead::~CacheAhead()
{
    m_ended = true;
    for (auto& reader : m_readers)
        reader.wait();
}

void CacheAhead::read(Connection& sql)
{
    for (int cachedTakes = 0; !m_ended;) {
        // Where the change has gone past what is left to read, the rest begins there.
        const std::size_t reached = m_reached.load(std::memory_order_relaxed);
        std::size_t first = m_next.load();
        while (first < reached && !m_next.compare_exchange_weak(first, reached)) {
        }
        first = m_next.fetch_add(kRecordsPerTake);
        if (first >= m_numbers.size())
            return;
        while (first > m_reached.load(std::memory_order_relaxed) + kMostAhead && !m_ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = std::chrono::steady_clock::now();
        const std::size_t end = std::min(first + kRecordsPerTake, m_numbers.size());
        {
            const ReadLock lock(sql);
            for (std::size_t index = first; index < end && !m_ended; ++index)
                (void)sql.text("SELECT body FROM record_body WHERE number = ?", m_numbers[index]);
        }
        // A page that was in the cache already is read in microseconds: where take after take finds all
        // there, the rest likely is too, and reading it again would only take the processor from the change.
        const bool cached = std::chrono::steady_clock::now() - start < kCachedRead * (end - first);
        cachedTakes = cached ? cachedTakes + 1 : 0;
        if (cachedTakes == kCachedTakes)
            return;
    }
}

} // namespace Engine
