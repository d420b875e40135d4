#include "engine/store/records/RecordSearch.h"

#include "engine/core/Progress.h"
#include "engine/query/DuplicateKey.h"
#include "engine/query/QueryMatcher.h"
#include "engine/query/SortOrder.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/records/StopFlag.h"

#include "engine/core/Guard.h"
#include "engine/query/FieldNames.h"
#include "engine/store/sql/LibraryFile.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <thread>

using namespace OVServices;

namespace Engine {

namespace {

std::vector<RecordId> candidatesOf(Library& library, Place place, const Query& query,
                                   const IRecordList* scope)
{
    if (!scope) {
        const auto since = query.earliestAdded();
        const RecordStore& records = library.records();
        return IdsOf(library.keyOf(place),
                     since ? records.numbersAddedSince(*since, place) : records.numbers(place));
    }
    std::vector<RecordId> ids;
    ids.reserve(scope->GetRecordIDs().size()); // Grown bit by bit, a million took twenty allocations.
    std::ranges::copy_if(scope->GetRecordIDs(), std::back_inserter(ids),
                         [&](const RecordId& id) { return library.placeOf(id) == place; });
    return ids;
}

bool searchesAttachments(const Query& query)
{
    return std::ranges::any_of(query.terms,
                               [](const QueryTerm& term) { return term.field == Field::AnyFieldAndPdf; });
}

AttachmentHits searchAttachments(const Library& library, const Query& query, std::span<const int> numbers)
{
    AttachmentHits hits(query.terms.size());
    if (!searchesAttachments(query))
        return hits;
    // The library's and most lists' are in order already: sorting a million took 13 to 19 ms.
    std::vector<int> sorted;
    if (!std::ranges::is_sorted(numbers)) {
        sorted.assign(numbers.begin(), numbers.end());
        std::ranges::sort(sorted);
        numbers = sorted;
    }
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (query.terms[i].field == Field::AnyFieldAndPdf) {
            for (const auto& extension : library.extensions())
                extension->searchAttachments(query.terms[i], numbers, hits[i]);
        }
    }
    return hits;
}

AttachmentHits searchAttachments(const Library& library, const Query& query,
                                 std::span<const RecordId> candidates)
{
    std::vector<int> numbers;
    if (searchesAttachments(query)) {
        numbers.reserve(candidates.size());
        std::ranges::transform(candidates, std::back_inserter(numbers), &RecordId::number);
    }
    return searchAttachments(library, query, numbers);
}

// Which of so many records match, each told to the visitors that `scan` is given by its position.
std::vector<char> matchesOf(std::size_t count, const Query& query, const TypeNames& typeNames,
                            const AttachmentHits& attachmentHits,
                            const std::function<void(const std::function<RecordVisitor()>&)>& scan)
{
    std::vector<char> matched(count);
    scan([&] {
        return [&, matcher = QueryMatcher(query, typeNames, attachmentHits)](
                   std::size_t position, const RecordView& record) mutable {
            matched[position] = matcher.matches(record);
        };
    });
    return matched;
}

// The ids of those that match, in their order. Grown bit by bit, the 594,647 of a quick search at a million
// took the window 8 to 12 ms more.
template <typename Of>
std::vector<RecordId> matchingOnes(const std::vector<char>& matched, const Of& idOf)
{
    std::vector<RecordId> found;
    found.reserve(
        static_cast<std::size_t>(std::ranges::count_if(matched, [](char one) { return one != 0; })));
    for (std::size_t i = 0; i < matched.size(); ++i) {
        if (matched[i])
            found.push_back(idOf(i));
    }
    return found;
}

// Those of the candidates that match, in their order.
std::vector<RecordId> matchingAmong(std::span<const RecordId> candidates, const Query& query,
                                    const TypeNames& typeNames, const AttachmentHits& attachmentHits,
                                    ProgressScope& steps, ScanSnapshot* snapshot = nullptr)
{
    const std::vector<char> matched =
        matchesOf(candidates.size(), query, typeNames, attachmentHits,
                  [&](const auto& makeVisitor) { ScanRecords(candidates, steps, makeVisitor, snapshot); });
    return matchingOnes(matched, [&](std::size_t i) { return candidates[i]; });
}

struct AsideRequest {
    OVServices::DatabaseKey library;
    Place place;
    Query query;
    CBasePtr<IRecordList> scope;
    bool yielding;
    SearchedAside done;
};

// A search on the pool, and what it needs there: nothing of the library's but its snapshot.
struct AsideSearch {
    AsideRequest request;
    // The scope's own, which doesn't change, where all of it is in the place searched, as a library's list
    // is; else those of it that are, or of the place, here: copying a million took the window 17 ms.
    std::span<const RecordId> candidates;
    std::vector<RecordId> picked;
    TypeNames typeNames;
    std::unique_ptr<ScanSnapshot> snapshot;
    std::vector<RecordId> found;
    Status status = Status::Ok;
    std::atomic<bool> stopped = false;
    std::promise<void> ended;
    std::shared_future<void> end = ended.get_future().share();
};

// Searches aside are made one after another, each begun on the main thread, which alone touches these: a
// second at once would only share the processors, and open as many connections again.
std::deque<AsideRequest>& waitingAside()
{
    static std::deque<AsideRequest> waiting;
    return waiting;
}

bool g_searchingAside = false;
// The search under way, which a closing library stops.
std::weak_ptr<AsideSearch> g_searchAside;

void startNextAside();

void handOverAside(AsideSearch& aside)
{
    g_searchingAside = false;
    if (Library* library = Library::Find(aside.request.library); library && library->isOpen()) {
        if (!library->allIn(aside.found, aside.request.place))
            std::erase_if(aside.found,
                          [&](const RecordId& id) { return library->placeOf(id) != aside.request.place; });
        (void)Guard([&] { aside.request.done(aside.status, std::move(aside.found)); });
    }
    startNextAside();
}

void searchAside(AsideRequest request)
{
    Library* library = Library::Find(request.library);
    if (!library || !library->isOpen())
        return;
    const IRecordList* scope = request.scope.get();
    // Searched here, the whole list would hold up the caller at once: the caller searches it in its own time.
    if (!QCoreApplication::instance() || library->isBusy() || !library->file().isInPlace() ||
        searchesAttachments(request.query)) {
        (void)Guard([&] { request.done(Status::NotImplemented, {}); });
        return;
    }
    auto aside = std::make_shared<AsideSearch>();
    const Status status = Guard([&] {
        if (scope && library->allIn(scope->GetRecordIDs(), request.place)) {
            aside->candidates = scope->GetRecordIDs();
        } else {
            aside->picked = candidatesOf(*library, request.place, request.query, scope);
            aside->candidates = aside->picked;
        }
        aside->snapshot = std::make_unique<ScanSnapshot>(*library, request.yielding);
    });
    if (status != Status::Ok) {
        (void)Guard([&] { request.done(status, {}); });
        return;
    }
    aside->request = std::move(request);
    library->readsAsideUntil(aside->end);
    g_searchingAside = true;
    g_searchAside = aside;
    QThreadPool::globalInstance()->start([aside] {
        aside->status = Guard([&] {
            const AttachmentHits none(aside->request.query.terms.size());
            const auto stop = CreateInstance<StopFlag>(aside->stopped);
            ProgressScope silent(stop.get(), aside->candidates.size(), {});
            aside->found = matchingAmong(aside->candidates, aside->request.query, aside->typeNames, none,
                                         silent, aside->snapshot.get());
        });
        aside->snapshot.reset(); // The library may close once it has let go of its file.
        aside->ended.set_value();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [aside] { handOverAside(*aside); }, Qt::QueuedConnection);
    });
}

void startNextAside()
{
    while (!g_searchingAside && !waitingAside().empty()) {
        AsideRequest next = std::move(waitingAside().front());
        waitingAside().pop_front();
        searchAside(std::move(next));
    }
}

// Of a sort key, enough to tell most texts apart: a journal's whole name, a title's first words.
constexpr std::size_t kKeyStart = 40;

// A record's key start, held in place: a million of them would otherwise be as many allocations. Equal ones
// keep the order of their records. Made without initial values, as the scan's threads fill them in: zeroing
// a million of them first took one thread 40 ms, as long as sorting them.
struct KeyStart {
    std::array<char, kKeyStart> bytes;
    std::uint8_t size;
    bool whole;
    std::uint32_t position; // In the list that is sorted.

    std::string_view view() const { return {bytes.data(), size}; }
    // As the views compare, eight bytes at a time: those after a start's size are zero, so that one that
    // begins another is told from it by its size. Comparing the views took 15 of the 90 ms that a first sort
    // of 100,000 records took.
    static bool before(const KeyStart& a, const KeyStart& b)
    {
        for (std::size_t offset = 0; offset < kKeyStart; offset += sizeof(quint64)) {
            const auto x = qFromBigEndian<quint64>(a.bytes.data() + offset);
            const auto y = qFromBigEndian<quint64>(b.bytes.data() + offset);
            if (x != y)
                return x < y;
        }
        return a.size != b.size ? a.size < b.size : a.position < b.position;
    }
};
static_assert(kKeyStart % sizeof(quint64) == 0);

// On one thread, sorting a million key starts took over a third of a first sort. The larger half of a part
// goes after its middle one, found in place, and both halves are sorted on threads of their own, down to a
// part for each of `depth` halvings. Each start sorts before or after every other, so the order is one
// sort's.
void sortStarts(std::span<KeyStart> starts, int depth)
{
    constexpr std::size_t kStartsWorthAThread = 32'768;
    if (depth == 0 || starts.size() < 2 * kStartsWorthAThread) {
        std::ranges::sort(starts, KeyStart::before);
        return;
    }
    const auto middle = starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2);
    std::ranges::nth_element(starts, middle, KeyStart::before);
    auto firstHalf = std::async(std::launch::async, [&] { sortStarts({starts.begin(), middle}, depth - 1); });
    sortStarts({middle, starts.end()}, depth - 1);
    firstHalf.get();
}

void sortStarts(std::span<KeyStart> starts)
{
    constexpr int kMostHalvings = 3; // Eight threads: sixteen took a million no less time.
    int depth = 0;
    while (depth < kMostHalvings && (2u << depth) <= std::thread::hardware_concurrency())
        ++depth;
    sortStarts(starts, depth);
}

// Runs of `starts` whose keys start alike, and the records of them, whose whole keys are read together.
struct Ties {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::vector<RecordId> records;
};

// Puts the tied records of each run in the order of their whole keys; equal ones keep their order.
void orderRuns(const Ties& ties, std::span<KeyStart> starts, const SortOrder& order,
               const ProgressScope& whole, ScanSnapshot* snapshot)
{
    std::vector<std::string> keys(ties.records.size());
    ProgressScope steps(whole, ties.records.size());
    ScanRecords(
        ties.records, steps,
        [&] {
            return [&](std::size_t index, const RecordView& record) { keys[index] = order.keyOf(record); };
        },
        snapshot);
    std::size_t offset = 0;
    for (const auto& [first, end] : ties.runs) {
        std::vector<std::pair<std::string_view, std::uint32_t>> run;
        for (std::size_t i = first; i < end; ++i)
            run.emplace_back(keys[offset++], starts[i].position);
        std::ranges::sort(run);
        // The starts of a run are alike: only their records change places.
        for (std::size_t i = first; i < end; ++i)
            starts[i].position = run[i - first].second;
    }
}

// Puts the records whose keys start alike, where one of them is cut short, in the order of their whole keys.
// The whole keys are read for so many records at a time: where most records share their authors and year,
// those of a million took 150 MB at once.
void orderTies(std::span<const RecordId> records, std::span<KeyStart> starts, const SortOrder& order,
               const ProgressScope& steps, ScanSnapshot* snapshot)
{
    constexpr std::size_t kTiedAtOnce = 16'384;
    Ties ties;
    for (std::size_t first = 0, end = 0; first < starts.size(); first = end) {
        end = first + 1;
        bool isCut = !starts[first].whole;
        while (end < starts.size() && starts[end].view() == starts[first].view())
            isCut |= !starts[end++].whole;
        if (end - first < 2 || !isCut)
            continue;
        ties.runs.emplace_back(first, end);
        for (std::size_t i = first; i < end; ++i)
            ties.records.push_back(records[starts[i].position]);
        if (ties.records.size() >= kTiedAtOnce) {
            orderRuns(ties, starts, order, steps, snapshot);
            ties = Ties();
        }
    }
    if (!ties.records.empty())
        orderRuns(ties, starts, order, steps, snapshot);
}

} // namespace

std::vector<RecordId> SearchRecords(Library& library, Place place, const Query& query,
                                    const IRecordList* scope, IProgress* progress)
{
    if (!scope) {
        // The place's records by number, made ids only where they match: the ids of a million, and the place
        // of each looked up again, took the window 10 to 20 ms before the first record was read.
        const auto since = query.earliestAdded();
        const RecordStore& records = library.records();
        const std::vector<int> numbers =
            since ? records.numbersAddedSince(*since, place) : records.numbers(place);
        ProgressScope steps(progress, numbers.size(), "IDS_ENGINE_SEARCHING");
        const AttachmentHits attachmentHits =
            searchAttachments(library, query, std::span<const int>(numbers));
        const std::vector<char> matched =
            matchesOf(numbers.size(), query, TypeNames(), attachmentHits,
                      [&](const auto& makeVisitor) { ScanRecords(library, numbers, steps, makeVisitor); });
        return matchingOnes(
            matched, [&, key = library.keyOf(place)](std::size_t i) { return RecordId{key, numbers[i]}; });
    }
    const std::vector<RecordId> candidates = candidatesOf(library, place, query, scope);
    ProgressScope steps(progress, candidates.size(), "IDS_ENGINE_SEARCHING");
    const AttachmentHits attachmentHits = searchAttachments(library, query, candidates);
    return matchingAmong(candidates, query, TypeNames(), attachmentHits, steps);
}

void SearchRecordsAside(Library& library, Place place, Query query, CBasePtr<IRecordList> scope,
                        bool yielding, SearchedAside done)
{
    waitingAside().push_back({library.keyOf(Place::Library), place, std::move(query), std::move(scope),
                              yielding, std::move(done)});
    startNextAside();
}

void StopSearchesAside(const Library& library)
{
    const OVServices::DatabaseKey key = library.keyOf(Place::Library);
    std::erase_if(waitingAside(), [&](const AsideRequest& request) { return request.library == key; });
    if (const std::shared_ptr<AsideSearch> aside = g_searchAside.lock();
        aside && aside->request.library == key)
        aside->stopped = true;
}

std::vector<RecordId> SortRecords(std::span<const RecordId> unsorted, const SortOrder& order,
                                  IProgress* progress, ScanSnapshot* snapshot)
{
    const std::vector<std::uint32_t> positions = SortPositions(unsorted, order, progress, snapshot);
    std::vector<RecordId> sorted;
    sorted.reserve(positions.size());
    for (const std::uint32_t position : positions)
        sorted.push_back(unsorted[position]);
    return sorted;
}

std::vector<std::uint32_t> SortPositions(std::span<const RecordId> unsorted, const SortOrder& order,
                                         IProgress* progress, ScanSnapshot* snapshot)
{
    ProgressScope steps(progress, unsorted.size(), "IDS_ENGINE_SORTING");
    // The start of a key decides nearly every comparison, and costs a fraction of a long text's whole key.
    auto made = std::make_unique_for_overwrite<KeyStart[]>(unsorted.size());
    std::vector<char> read(unsorted.size()); // Else the record was damaged or gone.
    ScanRecords(
        unsorted, steps,
        [&] {
            // Each thread's own, which keeps its room from one record to the next.
            return [&, bytes = std::string()](std::size_t position, const RecordView& record) mutable {
                KeyStart& start = made[position];
                order.keyStartOf(record, kKeyStart, start.whole, bytes);
                start.bytes = {};
                start.size = static_cast<std::uint8_t>(bytes.copy(start.bytes.data(), kKeyStart));
                start.position = static_cast<std::uint32_t>(position);
                read[position] = true;
            };
        },
        snapshot);
    // A record that could not be read, being damaged or gone, is left out, as searches leave it out. Those
    // before the first such are where they are: moving a million onto themselves took one thread 2 to 3 ms.
    auto count = static_cast<std::size_t>(std::ranges::find(read, false) - read.begin());
    for (std::size_t position = count; position < unsorted.size(); ++position) {
        if (read[position])
            made[count++] = made[position];
    }
    const std::span starts(made.get(), count);
    // The window is served between the steps that follow the scan, which together held it 10 to 20 ms for
    // 100,000 records.
    sortStarts(starts);
    steps.serve();
    orderTies(unsorted, starts, order, steps, snapshot);
    steps.serve();

    // The keys go as this returns, before a caller makes its list: for a million records they are 48 MB.
    std::vector<std::uint32_t> positions(starts.size());
    std::ranges::transform(starts, positions.begin(), &KeyStart::position);
    return positions;
}

std::vector<std::string> DuplicateKeysOf(std::span<const RecordId> ids, const DuplicateKey& key,
                                         IProgress* progress)
{
    ProgressScope steps(progress, ids.size(), "IDS_ENGINE_FINDING_DUPLICATES");
    std::vector<std::string> keys(ids.size());
    ScanRecords(ids, steps, [&] {
        return [&keys, own = key](std::size_t position, const RecordView& record) mutable {
            keys[position] = own.of(record);
        };
    });
    return keys;
}

void ReadDuplicateKeys(std::span<const RecordId> ids, const DuplicateKey& key, IProgress* progress,
                       const std::function<DuplicateKeyReceiver()>& makeReceiver)
{
    ProgressScope steps(progress, ids.size(), "IDS_ENGINE_FINDING_DUPLICATES");
    ScanRecords(ids, steps, [&] {
        return [receive = makeReceiver(), own = key](std::size_t, const RecordView& record) mutable {
            if (const std::string text = own.of(record); !text.empty())
                receive(text);
        };
    });
}

} // namespace Engine
