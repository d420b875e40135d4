#include "engine/store/records/LibrarySort.h"

#include "engine/core/Guard.h"
#include "engine/core/IdleService.h"
#include "engine/core/Progress.h"
#include "engine/query/SortOrder.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/records/StopFlag.h"
#include "engine/store/sql/LibraryFile.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <future>

namespace Engine {

namespace {

constexpr std::string_view kListName = "sort";
// Finding the places of more records than this, one by one, takes longer than sorting afresh.
constexpr std::size_t kMaxChanged = 300;
// How often a sort aside that ended during a change asks again whether the change is over.
constexpr std::chrono::milliseconds kHandOverRetry(20);

// The last caller takes the ids, the others a copy: copying a million of them held the window 5 to 7 ms. What
// a caller throws goes no further.
void handTo(const std::vector<LibrarySort::Sorted>& callers, Status status, std::vector<RecordId> ids)
{
    for (std::size_t i = 0; i < callers.size(); ++i) {
        const bool last = i + 1 == callers.size();
        (void)Guard([&] { last ? callers[i](status, std::move(ids)) : callers[i](status, ids); });
    }
}

// Whether a change of those fields, with its time of update, may move a record in an order of those keys.
bool mayMove(std::span<const SortSpec::SortItem> keys, const std::vector<Field>& fields)
{
    const auto changes = [&](Field field) { return std::ranges::find(fields, field) != fields.end(); };
    return std::ranges::any_of(keys, [&](const SortSpec::SortItem& key) {
        switch (key.field) {
        case Field::RecordNumber:
        case Field::AddedToLibrary: return false;
        case Field::LastUpdated: return true;
        case Field::FirstAuthor:
        case Field::NumberOfAuthors: return changes(Field::Author);
        default: return changes(key.field);
        }
    });
}

} // namespace

// Shared with the thread of the pool that sorts; its callers, changes and spoiling are the main thread's.
struct LibrarySort::Aside {
    Aside(std::string_view sortXml, bool yielding, Place place, bool whole)
        : xml(sortXml), order(sortXml), yielding(yielding), place(place), whole(whole)
    {
    }

    const std::string xml;
    const SortOrder order;
    const bool yielding;
    const Place place;
    const bool whole;          // All the library's records, whose order it then keeps.
    std::vector<RecordId> ids; // As they were, and then in order.
    // The whole library's numbers, of which the pool's thread makes the ids, and then those of the ids in
    // order, made there too: making them as the window was handed the order took it thousands of page faults
    // at a million.
    std::vector<int> numbers;
    std::int64_t changeCount = 0;
    std::unique_ptr<ScanSnapshot> snapshot;
    std::atomic<bool> stopped = false;
    std::promise<void> ended;
    std::shared_future<void> end = ended.get_future().share();
    Status status = Status::Ok; // Written before `end` is ready.

    std::vector<Sorted> callers;
    std::unordered_set<int> changed; // Since it began.
    bool spoiled = false;            // Too many of those.
};

void LibrarySort::load()
{
    m_order = GuardOr(ComputedList(), [&] { return ComputedList::Load(m_library.sql(), kListName); });
    const RecordStore& records = m_library.records();
    std::vector<bool> seen(records.lastNumber() + 1);
    const auto isNewAndThere = [&](int number) {
        return records.placeOf(number) == Place::Library && !seen[number] && (seen[number] = true);
    };
    if (m_order.changeCount != m_library.changeCount() ||
        std::ssize(m_order.numbers) != records.count(Place::Library) ||
        !std::ranges::all_of(m_order.numbers, isNewAndThere))
        m_order = {};
    // Its keys, where the order that the window keeps is this one.
    m_keys.clear();
    if (const auto xml = m_library.property(OVServices::DatabaseProperty::LibrarySort);
        xml && !m_order.basis.empty()) {
        (void)Guard([&] {
            if (const SortOrder order(*xml); order.fingerprint() == m_order.basis)
                m_keys.assign(order.keys().begin(), order.keys().end());
        });
    }
}

void LibrarySort::save(Transaction& transaction)
{
    m_saveDue = false; // Tried once: the library saves it again as it closes.
    const auto sortXml = m_library.property(OVServices::DatabaseProperty::LibrarySort);
    if (!m_unsaved || m_order.basis.empty() || !sortXml)
        return;
    if (const SortOrder order(*sortXml); order.fingerprint() == m_order.basis) {
        placeChangedRecords(order);
        m_order.changeCount = m_library.changeCount();
        m_order.store(transaction.sql(), kListName);
        transaction.afterCommit([this] { m_unsaved = false; });
    }
}

void LibrarySort::noteChanges(const OVServices::RecordChanges& changes, const std::vector<Field>* fields)
{
    // A change of many records in fields that the order doesn't read, as a label set in a tenth of the
    // library, leaves it whole, which closing then needn't sort afresh.
    const bool keptPlaces = fields && !changes.changed.empty() && !m_order.basis.empty() && !m_keys.empty() &&
                            !mayMove(m_keys, *fields);
    for (const auto* ids : {&changes.created, &changes.changed, &changes.deleted}) {
        if (!ids->empty() && !m_order.basis.empty())
            m_unsaved = true; // Kept with the library's count of changes.
        for (auto id = ids->begin();
             id != ids->end() && !m_order.basis.empty() && !(ids == &changes.changed && keptPlaces); ++id) {
            m_changed.insert(id->number);
            if (m_changed.size() > kMaxChanged)
                m_order = {};
        }
    }
    for (Aside* aside : {m_aside.get(), m_listAside.get()}) {
        if (aside)
            noteChangesAside(*aside, changes, fields);
    }
}

void LibrarySort::noteChangesAside(Aside& aside, const OVServices::RecordChanges& changes,
                                   const std::vector<Field>* fields) const
{
    const bool kept = fields && !changes.changed.empty() && !mayMove(aside.order.keys(), *fields);
    for (const auto* ids : {&changes.created, &changes.changed, &changes.deleted}) {
        for (auto id = ids->begin(); id != ids->end() && !aside.spoiled && !(ids == &changes.changed && kept);
             ++id) {
            aside.changed.insert(id->number);
            aside.spoiled = aside.changed.size() > kMaxChanged;
        }
    }
}

bool LibrarySort::keeps(const SortOrder& order) const
{
    return !m_order.basis.empty() && !m_library.isBusy() && order.fingerprint() == m_order.basis;
}

bool LibrarySort::keeps(const SortOrder& order, std::span<const RecordId> ids)
{
    if (!keeps(order))
        return false;
    placeChangedRecords(order);
    // Compared with the order's numbers as they stand: making the ids of a million afresh, 16 MB, as a letter
    // was typed took the window's thread thousands of page faults.
    const OVServices::DatabaseKey key = m_library.keyOf(Place::Library);
    const std::vector<int> damaged = m_library.damagedIn(Place::Library);
    auto id = ids.begin();
    for (const int number : m_order.numbers) {
        if (!damaged.empty() && std::ranges::binary_search(damaged, number))
            continue;
        if (id == ids.end() || id->number != number || id->database != key)
            return false;
        ++id;
    }
    return id == ids.end();
}

bool LibrarySort::awaitKept(const SortOrder& order, OVServices::IProgress* progress)
{
    const std::string basis = order.fingerprint();
    // Taken as it is, its callers told later of the kept order. What the progress lets run meanwhile may hand
    // it over.
    if (const std::shared_ptr<Aside> aside = m_aside;
        aside && aside->order.fingerprint() == basis && !aside->spoiled) {
        (void)ServeUntil(progress, aside->end, OnCancel::WaitOn);
        if (aside->status == Status::Ok && m_order.basis != basis && m_aside == aside && !aside->spoiled)
            adopt(*aside, aside->numbers);
    }
    if (basis != m_order.basis || m_library.isBusy())
        return false;
    placeChangedRecords(order);
    return true;
}

std::vector<RecordId> LibrarySort::sorted(const SortOrder& order, OVServices::IProgress* progress)
{
    const OVServices::DatabaseKey key = m_library.keyOf(Place::Library);
    if (awaitKept(order, progress)) {
        // Made straight from the order's numbers: a copy of a million first, to leave out damaged ones that
        // are seldom there, took the window's thread a thousand page faults.
        if (m_library.damagedFound() == 0)
            return IdsOf(key, m_order.numbers);
        std::vector<int> numbers = m_order.numbers;
        m_library.leaveOutDamaged(numbers);
        return IdsOf(key, numbers);
    }
    const std::string basis = order.fingerprint();

    // The progress window lets other code run, which may change the library or close it.
    Library& library = m_library;
    const std::int64_t changeCount = library.changeCount();
    std::vector<RecordId> ids =
        SortRecords(IdsOf(key, library.records().numbers(Place::Library)), order, progress);
    if (library.isOpen() && !library.isBusy() && library.changeCount() == changeCount) {
        m_order = {changeCount, basis, std::vector<int>(ids.size())};
        m_keys.assign(order.keys().begin(), order.keys().end());
        std::ranges::transform(ids, m_order.numbers.begin(), &RecordId::number);
        m_changed.clear();
        m_unsaved = m_saveDue = true;
        IdleService::instance().wake();
    }
    return ids;
}

std::vector<RecordId> LibrarySort::sortedAmong(const SortOrder& order, const NumberSet& held,
                                               std::size_t count)
{
    const OVServices::DatabaseKey key = m_library.keyOf(Place::Library);
    if (!awaitKept(order, nullptr)) {
        std::vector<RecordId> all = sorted(order, nullptr);
        std::erase_if(all, [&](const RecordId& id) { return !held.contains(id); });
        return all;
    }
    // Each written where the next goes, which the held ones move on from: a branch for each, held or not as
    // the search found them, was mispredicted half the time.
    std::vector<int> numbers(count + 1);
    std::size_t picked = 0;
    for (const int number : m_order.numbers) {
        numbers[picked] = number;
        picked += held.contains({key, number}) ? 1 : 0;
    }
    numbers.resize(picked);
    m_library.leaveOutDamaged(numbers);
    return IdsOf(key, numbers);
}

void LibrarySort::sortAside(std::string_view sortXml, bool yielding, Sorted done)
{
    const SortOrder order(sortXml);
    // A library that can't be written is sorted all the same. Written once the sort aside has begun: the
    // first write after an open waited 85 to 300 ms for the disk at a launch, which the sort no longer waits
    // for.
    const auto keepOrder = [&] {
        (void)Guard([&] { m_library.setProperty(OVServices::DatabaseProperty::LibrarySort, sortXml); });
    };
    if (m_aside && m_aside->xml == sortXml) {
        keepOrder();
        m_aside->callers.push_back(std::move(done));
        return;
    }
    const bool kept = order.fingerprint() == m_order.basis && !m_library.isBusy();
    std::shared_ptr<Aside> aside;
    // Its ids made from the numbers on the pool's thread: making them here, as a header was clicked, touched
    // 2,500 pages afresh on the window's thread at a million.
    if (!kept && Guard([&] {
                     aside = startAside(sortXml, yielding, {}, m_library.records().numbers(Place::Library),
                                        Place::Library, true);
                 }) == Status::Ok &&
        aside) {
        keepOrder();
        aside->callers.push_back(std::move(done));
        return;
    }
    keepOrder();
    std::vector<RecordId> ids;
    const Status status = Guard([&] { ids = sorted(order, nullptr); });
    done(status, std::move(ids));
}

void LibrarySort::sortAside(std::span<const RecordId> ids, Place place, std::string_view sortXml,
                            bool yielding, Sorted done)
{
    const SortOrder order(sortXml);
    // The list's records, in the order of those of the library's.
    std::optional<NumberSet> held = place == Place::Library ? NumberSet::Of(ids) : std::nullopt;
    const auto pick = [held](std::vector<RecordId> all) {
        std::erase_if(all, [&](const RecordId& id) { return !held->contains(id); });
        return all;
    };
    if (held && keeps(order)) {
        std::vector<RecordId> picked;
        const Status status = Guard([&] { picked = sortedAmong(order, *held, ids.size()); });
        done(status, std::move(picked));
        return;
    }
    if (held && m_aside && m_aside->xml == sortXml && !m_aside->spoiled) {
        m_aside->callers.push_back([pick, done = std::move(done)](Status status, std::vector<RecordId> all) {
            done(status, status == Status::Ok ? pick(std::move(all)) : std::vector<RecordId>());
        });
        return;
    }
    std::shared_ptr<Aside> aside;
    if (Guard([&] { aside = startAside(sortXml, yielding, {ids.begin(), ids.end()}, {}, place, false); }) ==
            Status::Ok &&
        aside) {
        aside->callers.push_back(std::move(done));
        return;
    }
    std::vector<RecordId> sortedIds;
    const Status status = Guard([&] { sortedIds = SortRecords(ids, order, nullptr); });
    done(status, std::move(sortedIds));
}

// Null where the library can't be read on other threads now.
std::shared_ptr<LibrarySort::Aside> LibrarySort::startAside(std::string_view sortXml, bool yielding,
                                                            std::vector<RecordId> ids,
                                                            std::vector<int> numbers, Place place, bool whole)
{
    if (m_library.isBusy() || !m_library.file().isInPlace())
        return nullptr;
    auto aside = std::make_shared<Aside>(sortXml, yielding, place, whole);
    aside->ids = std::move(ids);
    aside->numbers = std::move(numbers);
    aside->changeCount = m_library.changeCount();
    aside->snapshot = std::make_unique<ScanSnapshot>(m_library, yielding);
    std::shared_ptr<Aside>& slot = whole ? m_aside : m_listAside;
    const std::vector<Sorted> replaced = slot ? std::exchange(slot->callers, {}) : std::vector<Sorted>();
    if (slot)
        slot->stopped = true;
    slot = aside;
    m_library.readsAsideUntil(aside->end);
    const std::weak_ptr<Aside> handed = aside;
    QThreadPool::globalInstance()->start([aside, handed, key = m_library.keyOf(Place::Library)] {
        aside->status = Guard([&] {
            const auto stop = CreateInstance<StopFlag>(aside->stopped);
            if (aside->ids.empty())
                aside->ids = IdsOf(key, aside->numbers);
            aside->ids = SortRecords(aside->ids, aside->order, stop.get(), aside->snapshot.get());
            aside->numbers.resize(aside->ids.size());
            std::ranges::transform(aside->ids, aside->numbers.begin(), &RecordId::number);
        });
        aside->snapshot.reset(); // The library may close once it has let go of its file.
        aside->ended.set_value();
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [key, handed] {
                    if (Library* library = Library::Find(key); library && library->isOpen())
                        library->sort().handOverAside(handed.lock());
                },
                Qt::QueuedConnection);
    });
    for (const Sorted& done : replaced)
        (void)Guard([&] { done(Status::Cancelled, {}); });
    return aside;
}

CBasePtr<OVServices::IRecordList> LibrarySort::handedAgain(std::string_view sortXml)
{
    if (!m_handed || m_handed->changeCount() != m_handedChanges || m_aside || m_library.damagedFound() != 0 ||
        !keeps(SortOrder(sortXml), m_handed->GetRecordIDs()))
        return nullptr;
    // As sortAside keeps it.
    (void)Guard([&] { m_library.setProperty(OVServices::DatabaseProperty::LibrarySort, sortXml); });
    return m_handed;
}

void LibrarySort::handedOut(CBasePtr<RecordList> list)
{
    m_handedChanges = list ? list->changeCount() : 0;
    m_handed = std::move(list);
}

void LibrarySort::stopAside()
{
    for (std::shared_ptr<Aside>* aside : {&m_aside, &m_listAside}) {
        if (*aside)
            (*aside)->stopped = true;
        aside->reset();
    }
}

void LibrarySort::handOverAside(const std::shared_ptr<Aside>& aside)
{
    if (!aside || (aside != m_aside && aside != m_listAside) ||
        aside->end.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // A change that serves the window may let this run while its transaction is open, when the kept order
    // can't be used and the whole library would be sorted again here, on the main thread, from the start.
    // Handed over once the change is stored or undone, what it changed then placed or sorted aside afresh.
    if (m_library.isBusy()) {
        QTimer::singleShot(kHandOverRetry, QCoreApplication::instance(),
                           [key = m_library.keyOf(Place::Library), handed = std::weak_ptr<Aside>(aside)] {
                               if (Library* library = Library::Find(key); library && library->isOpen())
                                   library->sort().handOverAside(handed.lock());
                           });
        return;
    }
    (aside->whole ? m_aside : m_listAside).reset();
    std::vector<Sorted> callers = std::exchange(aside->callers, {});
    const auto tell = [callers](Status status, std::vector<RecordId> ids) {
        handTo(callers, status, std::move(ids));
    };
    std::vector<int> numbers = std::move(aside->numbers);
    // Sorted afresh, as the library is now, and promptly: the callers have waited once already, and after a
    // change of many records the window's own sort of the list waits for this one.
    if (aside->status == Status::Ok && aside->spoiled) {
        if (aside->whole) {
            sortAside(aside->xml, false, tell);
            return;
        }
        std::erase_if(numbers,
                      [&](int number) { return m_library.records().placeOf(number) != aside->place; });
        sortAside(IdsOf(m_library.keyOf(aside->place), numbers), aside->place, aside->xml, false, tell);
        return;
    }
    std::vector<RecordId> ids;
    Status status = aside->status;
    if (status == Status::Ok) {
        status = Guard([&] {
            if (aside->whole && m_library.property(OVServices::DatabaseProperty::LibrarySort) == aside->xml) {
                const std::size_t damaged = m_library.damagedFound();
                if (m_order.basis != aside->order.fingerprint()) {
                    adopt(*aside, std::move(numbers));
                    // Handed on as they were sorted where nothing has changed since: making them again took
                    // the window 12 MB of memory touched afresh at a million.
                    if (m_changed.empty() && damaged == 0) {
                        ids = std::move(aside->ids);
                        return;
                    }
                }
                ids = sorted(aside->order, nullptr);
                return;
            }
            place(numbers, aside->changed, aside->order, aside->place, aside->whole);
            m_library.leaveOutDamaged(numbers);
            ids = IdsOf(m_library.keyOf(aside->place), numbers);
        });
    }
    tell(status, std::move(ids));
}

void LibrarySort::adopt(const Aside& aside, std::vector<int> numbers)
{
    m_order = {aside.changeCount, aside.order.fingerprint(), std::move(numbers)};
    m_keys.assign(aside.order.keys().begin(), aside.order.keys().end());
    m_changed = aside.changed;
    m_unsaved = m_saveDue = true;
    IdleService::instance().wake();
}

void LibrarySort::place(std::vector<int>& numbers, const std::unordered_set<int>& changed,
                        const SortOrder& order, Place place, bool takesInNew) const
{
    if (changed.empty())
        return;
    const RecordStore& records = m_library.records();
    const auto rankOf = [&](int number) {
        return std::pair(order.keyOf(RecordView(number, records.bytesOf(number))), number);
    };
    const ReadLock lock(m_library.sql());
    std::vector<int> held;
    std::erase_if(numbers, [&](int number) {
        const bool isChanged = changed.contains(number);
        if (isChanged && !takesInNew)
            held.push_back(number);
        return isChanged;
    });
    for (const int number : takesInNew ? std::vector<int>(changed.begin(), changed.end()) : held) {
        if (records.placeOf(number) == place)
            numbers.insert(std::ranges::lower_bound(numbers, rankOf(number), {}, rankOf), number);
    }
}

void LibrarySort::placeChangedRecords(const SortOrder& order)
{
    place(m_order.numbers, m_changed, order, Place::Library, true);
    m_changed.clear();
}

} // namespace Engine
