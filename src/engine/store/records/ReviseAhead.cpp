#include "engine/store/records/ReviseAhead.h"

#include "engine/core/Guard.h"
#include "engine/core/RecordView.h"
#include "engine/store/sql/LibraryFile.h"

#include <algorithm>

#include <malloc.h>

namespace Engine {

namespace {

// Fewer are revised sooner than the threads start.
constexpr std::size_t kWorthThreads = 1024;
// Enough for the connection never to wait for them, and for a disk to serve their reads side by side.
constexpr int kThreads = 4;
// Records that a thread takes at a time, and slices that may wait revised for the connection: a few MB.
constexpr std::size_t kRecordsPerSlice = 256;
constexpr std::size_t kSlicesAhead = 8;
// A record's page, and now and then one of the pages above the records, which the connection holds already.
constexpr std::size_t kPagesPerSlice = kRecordsPerSlice + kRecordsPerSlice / 8;
// The threads are woken once this many slots are free, not at each: waking all four at each slice took the
// connection 1.1 s of the 3.9 s that it spent on a change of a million.
constexpr std::size_t kFreedAtOnce = kSlicesAhead / 2;
// A slice whose numbers lie closer than this is read as one range of rows: looking each up from the table's
// root cost about what reading so many rows in a row does.
constexpr std::size_t kRowsPerLookUp = 3;

} // namespace

ReviseAhead::ReviseAhead(const CacheAhead::Source& source, const PendingEdit& edit, Connection& sql)
    : m_edit(edit),
      m_sql(sql),
      m_slices((edit.numbers().size() + kRecordsPerSlice - 1) / kRecordsPerSlice),
      m_slots(std::min(m_slices, kSlicesAhead)),
      m_pages(m_slots.size())
{
    if (edit.numbers().size() < kWorthThreads)
        return;
    // Without a thread the connection revises every slice itself, as it would without them.
    (void)Guard([&] {
        for (int thread = 0; thread < kThreads; ++thread) {
            m_threads.push_back(std::async(std::launch::async, [this, source] {
                (void)Guard(
                    [&] { revise(*LibraryFile::OpenReader(source.path, source.opened, source.mode)); });
            }));
        }
    });
}

ReviseAhead::~ReviseAhead()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_ended = true;
    }
    m_freed.notify_all();
    for (auto& thread : m_threads)
        thread.wait();
    // What the threads took for the records that they revised, freed, would stay with them otherwise.
    if (!m_threads.empty())
        malloc_trim(0);
}

void ReviseAhead::reviseSlice(Connection& sql, std::size_t slice, Slice& into) const
{
    const std::vector<int>& numbers = m_edit.numbers();
    const std::size_t first = slice * kRecordsPerSlice;
    const std::size_t end = std::min(first + kRecordsPerSlice, numbers.size());
    into.revised.clear();
    into.bytes.clear();
    into.failure = nullptr;
    try {
        const ReadLock lock(sql);
        std::string bytes;
        std::vector<std::size_t> ends;
        const auto revise = [&](int number, std::string_view body) {
            bytes.assign(body);
            Require(RecordView::IsIntact(bytes), Status::DatabaseDamaged);
            if (const unsigned actions = m_edit.revise(number, bytes)) {
                into.bytes.insert(into.bytes.end(), bytes.begin(), bytes.end());
                into.revised.push_back({number, actions, {}});
                ends.push_back(into.bytes.size());
            }
        };
        // The change fails where a record is gone, as it would on the library's thread; the records are read
        // again then.
        if (static_cast<std::size_t>(numbers[end - 1] - numbers[first]) < (end - first) * kRowsPerLookUp) {
            std::size_t index = first;
            for (Rows rows = sql.query("SELECT number, body FROM record_body WHERE number BETWEEN ? AND ?",
                                       numbers[first], numbers[end - 1]);
                 index < end && rows.next();) {
                if (const std::int64_t number = rows.integer(0); number >= numbers[index]) {
                    Require(number == numbers[index], Status::DatabaseDamaged);
                    revise(numbers[index++], rows.text(1));
                }
            }
            Require(index == end, Status::DatabaseDamaged);
        } else {
            for (std::size_t index = first; index < end; ++index) {
                const int number = numbers[index];
                Rows rows = sql.query("SELECT body FROM record_body WHERE number = ?", number);
                Require(rows.next(), Status::DatabaseDamaged);
                revise(number, rows.text(0));
            }
        }
        for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
            into.revised[i].bytes = std::string_view(into.bytes.data() + start, ends[i] - start);
    } catch (...) {
        into.failure = std::current_exception();
    }
}

void ReviseAhead::revise(Connection& sql)
{
    for (;;) {
        std::size_t slice;
        {
            std::unique_lock lock(m_mutex);
            m_freed.wait(
                lock, [&] { return m_ended || m_next >= m_slices || m_next < m_written + m_slots.size(); });
            if (m_ended || m_next >= m_slices)
                return;
            slice = m_next++;
        }
        Slice revised;
        {
            // The slot's slice before it is written: the connection takes its pages no longer.
            PageHandOver& pages = pagesOf(slice);
            pages.clear(kPagesPerSlice);
            const PageHandOver::Keeping keeping(pages);
            reviseSlice(sql, slice, revised);
        }
        const bool failed = revised.failure != nullptr;
        {
            const std::scoped_lock lock(m_mutex);
            Slice& slot = slotOf(slice);
            slot = std::move(revised);
            slot.ready = true;
        }
        m_revised.notify_one();
        if (failed) // The change fails at that slice, and needs nothing after it.
            return;
    }
}

void ReviseAhead::forEach(const std::function<void(const Revised&)>& write)
{
    for (std::size_t slice = 0; slice < m_slices; ++slice) {
        Slice taken;
        {
            std::unique_lock lock(m_mutex);
            m_revised.wait(lock, [&] { return slotOf(slice).ready || m_next == slice; });
            if (slotOf(slice).ready) {
                taken = std::move(slotOf(slice));
                slotOf(slice) = Slice();
            } else {
                ++m_next;
            }
        }
        if (!taken.ready) {
            pagesOf(slice).clear(0);
            reviseSlice(m_sql, slice, taken);
        }
        if (taken.failure)
            std::rethrow_exception(taken.failure);
        {
            const PageHandOver::Giving giving(pagesOf(slice));
            for (const Revised& revised : taken.revised)
                write(revised);
        }
        {
            const std::scoped_lock lock(m_mutex);
            m_written = slice + 1;
        }
        if (m_written % kFreedAtOnce == 0)
            m_freed.notify_all();
    }
}

} // namespace Engine
