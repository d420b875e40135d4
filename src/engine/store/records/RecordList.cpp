#include "engine/store/records/RecordList.h"

#include "engine/core/Guard.h"
#include "engine/store/Library.h"

#include <bit>

using namespace OVServices;

namespace Engine {

namespace {
constexpr int kFree = -1;
}

void RecordList::index(std::size_t capacity) const
{
    if (m_slots.size() > 2 * capacity)
        return;
    m_slots.assign(std::bit_ceil(2 * capacity + 2), kFree);
    for (int position = 0; position < GetCount(); ++position)
        slotOf(m_ids[position]) = position;
}

int& RecordList::slotOf(const RecordId& id) const
{
    constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15; // Spreads neighbouring numbers evenly.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = std::hash<RecordId>()(id) * kGoldenRatio >> std::countl_zero(mask);
    while (m_slots[slot] != kFree && m_ids[m_slots[slot]] != id)
        slot = (slot + 1) & mask;
    return m_slots[slot];
}

void RecordList::add(std::span<const RecordId> ids)
{
    // The list's own ids, as a list added to itself gives them, are all there, and would move as it grew.
    const std::less<const RecordId*> before;
    if (!ids.empty() && !before(ids.data(), m_ids.data()) && before(ids.data(), m_ids.data() + m_ids.size()))
        return;
    // Ids in ascending order, as a change of the library gives its new records, all differ: an empty list
    // takes them without the table, which for a million is 8 MB, until one is looked for.
    if (!ids.empty() && m_ids.empty() &&
        std::ranges::adjacent_find(ids, std::greater_equal<>()) == ids.end() &&
        std::ranges::all_of(ids, [](const RecordId& id) { return bool(id); })) {
        assign({ids.begin(), ids.end()});
        return;
    }
    index(m_ids.size() + ids.size());
    // Room for all at once: growing a step at a time would end with the old list and one twice its size held
    // together. Small additions still grow it by half or more, so that many of them take linear time.
    if (const std::size_t needed = m_ids.size() + ids.size(); needed > m_ids.capacity())
        m_ids.reserve(std::max(needed, m_ids.capacity() + m_ids.capacity() / 2));
    for (const RecordId& id : ids) {
        if (int& slot = slotOf(id); slot == kFree && id) {
            m_ids.push_back(id);
            slot = GetCount() - 1;
            ++m_changeCount;
        }
    }
}

void RecordList::removeIf(const std::function<bool(const RecordId&)>& unwanted)
{
    if (std::ranges::any_of(m_ids, unwanted))
        assign(select(std::not_fn(unwanted)));
}

std::vector<RecordId> RecordList::select(const std::function<bool(const RecordId&)>& wanted) const
{
    std::vector<RecordId> ids;
    std::ranges::copy_if(m_ids, std::back_inserter(ids), wanted);
    return ids;
}

void RecordList::assign(std::vector<RecordId> ids)
{
    m_ids = std::move(ids);
    m_slots.clear();
    ++m_changeCount;
}

RecordId RecordList::GetRecordID(int index) const
{
    return index >= 0 && index < GetCount() ? m_ids[index] : RecordId();
}

std::optional<int> RecordList::IndexOf(const RecordId& id) const
{
    index(m_ids.size());
    const int position = slotOf(id);
    return position == kFree ? std::nullopt : std::optional(position);
}

Status RecordList::GetDatabase(const RecordId& id, CBasePtr<IDatabase>& database) const
{
    return Guard([&] {
        Library& library = Library::Holding(id);
        database = &library.database(library.placeOf(id));
    });
}

Status RecordList::AddRecord(const RecordId& id)
{
    return Guard([&] { add({&id, 1}); });
}

Status RecordList::AddRecords(const IRecordList& records)
{
    return Guard([&] { add(records.GetRecordIDs()); });
}

Status RecordList::RemoveRecord(const RecordId& id)
{
    return Guard([&] { removeIf([id](const RecordId& held) { return held == id; }); });
}

Status RecordList::RemoveRecords(const IRecordList& records)
{
    return Guard([&] { removeIf([&](const RecordId& id) { return records.Contains(id); }); });
}

Status RecordList::RemoveAll()
{
    assign({});
    return Status::Ok;
}

Status RecordList::ReplaceRecords(const IRecordList& records)
{
    const auto ids = records.GetRecordIDs();
    return Guard([&] { assign({ids.begin(), ids.end()}); });
}

CBasePtr<IRecordList> RecordList::Copy() const
{
    return CreateInstance<RecordList>(m_ids);
}

CBasePtr<IRecordList> RecordList::CopyRange(int first, int count) const
{
    first = std::clamp(first, 0, GetCount());
    const auto range = std::span(m_ids).subspan(first, std::clamp(count, 0, GetCount() - first));
    return CreateInstance<RecordList>(std::vector(range.begin(), range.end()));
}

CBasePtr<IRecordList> RecordList::Union(const IRecordList& other) const
{
    auto both = CreateInstance<RecordList>(m_ids);
    both->add(other.GetRecordIDs());
    return both;
}

CBasePtr<IRecordList> RecordList::Intersection(const IRecordList& other) const
{
    return CreateInstance<RecordList>(select([&](const RecordId& id) { return other.Contains(id); }));
}

CBasePtr<IRecordList> RecordList::Difference(const IRecordList& other) const
{
    return CreateInstance<RecordList>(select([&](const RecordId& id) { return !other.Contains(id); }));
}

std::vector<RecordId> IdsOf(DatabaseKey database, std::span<const int> numbers)
{
    std::vector<RecordId> ids(numbers.size());
    std::ranges::transform(numbers, ids.begin(), [&](int number) { return RecordId{database, number}; });
    return ids;
}

} // namespace Engine
