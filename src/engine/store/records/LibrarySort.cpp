#include "engine/store/records/LibrarySort.h"

#include "engine/core/Guard.h"
#include "engine/core/IdleService.h"
#include "engine/query/SortOrder.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"

namespace Engine {

namespace {

constexpr std::string_view kListName = "sort";
// Finding the places of more records than this, one by one, takes longer than sorting afresh.
constexpr std::size_t kMaxChanged = 300;

} // namespace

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

void LibrarySort::noteChanges(const OVServices::RecordChanges& changes)
{
    for (const auto* ids : {&changes.created, &changes.changed, &changes.deleted}) {
        for (auto id = ids->begin(); id != ids->end() && !m_order.basis.empty(); ++id) {
            m_unsaved = true;
            m_changed.insert(id->number);
            if (m_changed.size() > kMaxChanged)
                m_order = {};
        }
    }
}

std::vector<RecordId> LibrarySort::sorted(const SortOrder& order, OVServices::IProgress* progress)
{
    const OVServices::DatabaseKey key = m_library.keyOf(Place::Library);
    const std::string basis = order.fingerprint();
    if (basis == m_order.basis && !m_library.isBusy()) {
        placeChangedRecords(order);
        std::vector<int> numbers = m_order.numbers;
        m_library.leaveOutDamaged(numbers);
        return IdsOf(key, numbers);
    }

    // The progress window lets other code run, which may change the library or close it.
    Library& library = m_library;
    const std::int64_t changeCount = library.changeCount();
    std::vector<RecordId> ids =
        SortRecords(IdsOf(key, library.records().numbers(Place::Library)), order, progress);
    if (library.isOpen() && !library.isBusy() && library.changeCount() == changeCount) {
        m_order = {changeCount, basis, std::vector<int>(ids.size())};
        std::ranges::transform(ids, m_order.numbers.begin(), &RecordId::number);
        m_changed.clear();
        m_unsaved = m_saveDue = true;
        IdleService::instance().wake();
    }
    return ids;
}

void LibrarySort::placeChangedRecords(const SortOrder& order)
{
    if (m_changed.empty())
        return;
    const RecordStore& records = m_library.records();
    const auto rankOf = [&](int number) {
        return std::pair(order.keyOf(RecordView(number, records.bytesOf(number))), number);
    };
    const ReadLock lock(m_library.sql());
    std::vector<int>& numbers = m_order.numbers;
    std::erase_if(numbers, [&](int number) { return m_changed.contains(number); });
    for (const int number : m_changed) {
        if (records.placeOf(number) == Place::Library)
            numbers.insert(std::ranges::lower_bound(numbers, rankOf(number), {}, rankOf), number);
    }
    m_changed.clear();
}

} // namespace Engine
