#include "engine/store/records/RecordScan.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/Library.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/LibraryFile.h"

#include <QScopeGuard>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace Engine {

namespace {

constexpr std::size_t kChunkSize = 1024;
// The caller's thread reports between its chunks, so that the window answers: a chunk of 1,024 records whose
// every field is searched took it 60 to 110 ms on a busy machine.
constexpr std::size_t kCallersChunkSize = kChunkSize / 8;
// A thread and its connection cost what a few hundred records do, and what a connection allocates stays
// resident after it closes: a list has a thread for every two chunks of it, up to eight. A short one is cut
// into smaller chunks, this many for each thread, so that the threads end together.
constexpr std::size_t kRecordsWorthAThread = 2 * kChunkSize;
constexpr std::size_t kChunksPerThread = 4;
constexpr std::size_t kMaxThreads = 8;
// Beyond eight, a thread for each so many records, up to the processors: a search of every field of a million
// took 150 to 185 ms on fifteen threads where it took 225 to 245 ms on eight, in the same processor time. A
// shorter list keeps eight: with fifteen, the first sort of a launch at 100,000, which the window waits for,
// painted its rows 1.4 to 1.6 times later on a busy machine.
constexpr std::size_t kRecordsWorthAnotherThread = 64 * kChunkSize;
// Reading this many rows in a row costs about what looking one up does.
constexpr std::size_t kRowsPerLookUp = 3;
// A scan that the window doesn't wait for leaves the processor to it first: its helpers are so much nicer.
constexpr int kYieldingNice = 5;

struct Wanted {
    int number;
    std::uint32_t position;
};

std::size_t threadsFor(std::size_t records)
{
    const std::size_t processors = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    const std::size_t wanted =
        std::max(std::min(records / kRecordsWorthAThread, kMaxThreads), records / kRecordsWorthAnotherThread);
    return std::clamp<std::size_t>(wanted, 1, processors);
}

// A snapshot's connections open on the main thread, which waits for them, and as many as its longest scan
// can take: those of all the library's records. A yielding one's helpers, niced as they are, still take
// the processors from the window as there are more of them, so it keeps eight.
std::size_t readersFor(const Library& library, bool yielding)
{
    const std::size_t most =
        threadsFor(static_cast<std::size_t>(std::max(library.records().lastNumber(), 0)));
    return yielding ? std::min(most, kMaxThreads) : most;
}

// In the order of their numbers. Many are placed by number, in time that grows as they and the library do:
// sorting a million in the order that a list shows them took the window 100 to 170 ms.
void putInOrder(std::vector<Wanted>& wanted)
{
    if (std::ranges::is_sorted(wanted, {}, &Wanted::number))
        return;
    const auto [first, last] = std::ranges::minmax(wanted, {}, &Wanted::number);
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> positionOf;
    if (first.number >= 0 && static_cast<std::size_t>(last.number) / 8 < wanted.size()) {
        positionOf.assign(static_cast<std::size_t>(last.number) + 1, kNone);
        for (const Wanted& one : wanted) {
            std::uint32_t& position = positionOf[static_cast<std::size_t>(one.number)];
            if (position != kNone) { // A record twice is sorted.
                positionOf.clear();
                break;
            }
            position = one.position;
        }
    }
    if (positionOf.empty()) {
        std::ranges::sort(wanted, {}, &Wanted::number);
        return;
    }
    auto next = wanted.begin();
    for (std::size_t number = 0; number < positionOf.size(); ++number) {
        if (positionOf[number] != kNone)
            *next++ = {static_cast<int>(number), positionOf[number]};
    }
}

// One library's part of a scan, handed out in chunks of neighbouring records.
class LibraryScan {
public:
    LibraryScan(Library& library, std::vector<Wanted> wanted)
        : m_library(library), m_wanted(std::move(wanted))
    {
        putInOrder(m_wanted);
    }

    void run(ProgressScope& progress, const std::function<RecordVisitor()>& makeVisitor)
    {
        const bool expectsAll = !m_library.isReadOnly(); // Else another program may be deleting records.
        const std::int64_t changeCount = m_library.changeCount();
        m_pending = m_library.records().pendingEdit();
        // Other connections don't see what an open transaction has written.
        const std::size_t helpers = m_library.isBusy() ? 0 : threadsFor(m_wanted.size()) - 1;
        // Without one the others do its share. Each opens on its helper's thread from what the library
        // answers now, as it may have closed by then.
        const auto openReader =
            [path = m_library.path(), opened = m_library.file().identity(),
             mode = m_library.file().readerMode()](std::size_t) -> std::shared_ptr<Connection> {
            return GuardOr(std::unique_ptr<Connection>(),
                           [&] { return LibraryFile::OpenReader(path, opened, mode); });
        };
        // What the progress lets run may close the library, though the helpers read on.
        run(progress, makeVisitor, m_library.sql(), helpers, openReader,
            [&] { Require(m_library.isOpen(), Status::DatabaseError); });
        // A record whose body has gone is damaged, unless another program has deleted it.
        if (m_read + m_damaged < m_wanted.size() && expectsAll && m_library.changeCount() == changeCount)
            noteMissing(m_library.sql());
    }

    // Through the snapshot's connections alone.
    void run(ProgressScope& progress, const std::function<RecordVisitor()>& makeVisitor,
             ScanSnapshot& snapshot)
    {
        const std::size_t threads = std::min(threadsFor(m_wanted.size()), snapshot.readers.size());
        m_pending = snapshot.pending;
        // The snapshot's own, which it keeps.
        const auto readerOf = [&](std::size_t helper) {
            return std::shared_ptr<Connection>(std::shared_ptr<void>(), snapshot.readers[helper + 1].get());
        };
        const int nice = snapshot.yielding ? kYieldingNice : 0;
        run(progress, makeVisitor, *snapshot.readers.front(), threads - 1, readerOf, [] {}, nice);
        if (m_read + m_damaged < m_wanted.size() && snapshot.expectsAll)
            noteMissing(*snapshot.readers.front());
    }

private:
    // Each helper reads from the moment that it has its connection, which may be none. It is had on the
    // helper's thread, and let go of there: opening seven took the window 10 to 25 ms before the scan's
    // first report.
    void run(ProgressScope& progress, const std::function<RecordVisitor()>& makeVisitor, Connection& callers,
             std::size_t helperCount,
             const std::function<std::shared_ptr<Connection>(std::size_t helper)>& connectionOf,
             const std::function<void()>& check, int helpersNice = 0)
    {
        std::vector<std::future<void>> helpers;
        const auto stopHelpers = qScopeGuard([&] { m_next = m_wanted.size(); });
        const std::size_t chunkSize = std::clamp(m_wanted.size() / ((helperCount + 1) * kChunksPerThread),
                                                 kCallersChunkSize, kChunkSize);
        for (std::size_t helper = 0; helper < helperCount; ++helper) {
            helpers.push_back(std::async(std::launch::async, [this, helper, &connectionOf, chunkSize,
                                                              visit = makeVisitor(), helpersNice] {
                // Each a thread of its own, which ends with the scan.
                if (helpersNice != 0)
                    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), helpersNice);
                if (const std::shared_ptr<Connection> sql = connectionOf(helper)) {
                    while (readNextChunk(*sql, visit, chunkSize)) {
                    }
                }
            }));
        }

        // Reported for the helpers' reads too, which may be all of them.
        std::size_t reported = 0;
        const auto report = [&] {
            const std::size_t done = m_read;
            progress.step(done - std::exchange(reported, done));
            check();
        };
        const RecordVisitor visit = makeVisitor();
        while (readNextChunk(callers, visit, kCallersChunkSize))
            report();
        // The window is served while the helpers read their last chunks.
        for (auto& helper : helpers) {
            progress.serveUntil(helper);
            helper.get();
        }
        report();
    }

    bool readNextChunk(Connection& sql, const RecordVisitor& visit, std::size_t size)
    {
        const std::size_t first = m_next.fetch_add(size);
        if (first >= m_wanted.size())
            return false;
        const auto chunk = std::span(m_wanted).subspan(first, std::min(size, m_wanted.size() - first));
        const ReadLock lock(sql);
        RecordView record;
        if (static_cast<std::size_t>(chunk.back().number - chunk.front().number) <
            chunk.size() * kRowsPerLookUp) {
            readRange(sql, chunk, record, visit);
        } else {
            for (const Wanted& one : chunk)
                readRange(sql, {&one, 1}, record, visit);
        }
        return true;
    }

    void readRange(Connection& sql, std::span<const Wanted> wanted, RecordView& record,
                   const RecordVisitor& visit)
    {
        std::size_t count = 0;
        std::string revised;
        auto next = wanted.begin();
        for (Rows rows = sql.query("SELECT number, body FROM record_body WHERE number BETWEEN ? AND ?",
                                   wanted.front().number, wanted.back().number);
             next != wanted.end() && rows.next();) {
            for (const auto number = rows.integer(0); next != wanted.end() && next->number <= number;
                 ++next) {
                if (next->number != number)
                    continue;
                if (const std::string_view bytes = rows.text(1); RecordView::IsIntact(bytes)) {
                    if (m_pending && m_pending->covers(next->number)) {
                        m_pending->revise(next->number, revised.assign(bytes));
                        record.assign(next->number, revised);
                    } else {
                        record.assign(next->number, bytes);
                    }
                    visit(next->position, record);
                    ++count;
                } else {
                    m_library.noteDamaged(next->number);
                    ++m_damaged;
                }
            }
        }
        m_read += count;
    }

    // Rare, so each is looked for again.
    void noteMissing(Connection& sql)
    {
        const ReadLock lock(sql);
        for (const Wanted& one : m_wanted) {
            if (!sql.integer("SELECT count(*) FROM record_body WHERE number = ?", one.number).value_or(0))
                m_library.noteDamaged(one.number);
        }
    }

    // The caller holds it, which the progress may let close meanwhile.
    Library& m_library;
    std::vector<Wanted> m_wanted;
    std::atomic<std::size_t> m_next = 0;
    std::atomic<std::size_t> m_read = 0;
    std::atomic<std::size_t> m_damaged = 0;
    // What the reading makes of the records that a change stored aside is changing.
    std::shared_ptr<const PendingEdit> m_pending;
};

} // namespace

ScanSnapshot::ScanSnapshot(Library& library, bool yielding)
    : library(library),
      pending(library.records().pendingEdit()),
      expectsAll(!library.isReadOnly()),
      yielding(yielding)
{
    Require(!library.isBusy(), Status::DatabaseBusy); // Its connections wouldn't see what it has written.
    for (std::size_t i = 0, count = readersFor(library, yielding); i < count; ++i) {
        readers.push_back(library.file().openReader());
        readers.back()->run("BEGIN");
        // The reading begins.
        (void)readers.back()->integer("SELECT count(*) FROM record_body WHERE number = 0");
    }
}

ScanSnapshot::~ScanSnapshot() = default;

void ScanRecords(std::span<const RecordId> ids, ProgressScope& progress,
                 const std::function<RecordVisitor()>& makeVisitor, ScanSnapshot* snapshot)
{
    if (snapshot) {
        std::vector<Wanted> wanted(ids.size());
        for (std::uint32_t position = 0; position < ids.size(); ++position)
            wanted[position] = {ids[position].number, position};
        return LibraryScan(snapshot->library, std::move(wanted)).run(progress, makeVisitor, *snapshot);
    }
    for (const auto& library : Library::All()) {
        std::vector<Wanted> wanted;
        // Grown bit by bit, those of a million would at once fill 8 MB and move into 16 MB.
        wanted.reserve(ids.size());
        for (std::uint32_t position = 0; position < ids.size(); ++position) {
            if (library->placeOf(ids[position]) != Place::Nowhere)
                wanted.push_back({ids[position].number, position});
        }
        LibraryScan(*library, std::move(wanted)).run(progress, makeVisitor);
    }
}

void ScanRecords(Library& library, std::span<const int> numbers, ProgressScope& progress,
                 const std::function<RecordVisitor()>& makeVisitor)
{
    std::vector<Wanted> wanted(numbers.size());
    for (std::uint32_t position = 0; position < numbers.size(); ++position)
        wanted[position] = {numbers[position], position};
    LibraryScan(library, std::move(wanted)).run(progress, makeVisitor);
}

} // namespace Engine
