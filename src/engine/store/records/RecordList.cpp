#include "engine/store/records/RecordList.h"

#include "engine/core/Guard.h"
#include "engine/store/Library.h"

#include <bit>
#include <iterator>
#include <optional>

using namespace OVServices;

namespace Engine {

namespace {
constexpr int kFree = -1;

bool Ascending(std::span<const RecordId> ids)
{
    return std::ranges::adjacent_find(ids, std::greater_equal<>()) == ids.end();
}

constexpr std::size_t kManyIds = 4096;

// Whether `ids` are to be picked out of a list by a NumberSet of `other`: it costs a pass through the other,
// which a few ids needn't make.
bool WorthANumberSet(std::span<const RecordId> ids, const IRecordList& other)
{
    return ids.size() >= kManyIds && ids.size() >= std::size_t(other.GetCount()) / 16;
}
} // namespace

RecordList::RecordList(std::vector<RecordId> ids) : m_ids(std::move(ids)), m_ascending(Ascending(m_ids)) {}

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
    // Nothing to add makes no table either: a computed group that only loses members adds none, and Unfiled
    // made the table of its million members again after each loss.
    if (ids.empty())
        return;
    // The list's own ids, as a list added to itself gives them, are all there, and would move as it grew.
    const std::less<const RecordId*> before;
    if (!before(ids.data(), m_ids.data()) && before(ids.data(), m_ids.data() + m_ids.size()))
        return;
    // Ids in ascending order beyond the last of an ascending list, as a change of the library gives its new
    // records to the groups, all differ and keep it ascending: it takes them without the table, 8 to 16 MB
    // for a million, and lets go of the one it had.
    if (m_ascending && (m_ids.empty() || m_ids.back() < ids.front()) && Ascending(ids) &&
        std::ranges::all_of(ids, [](const RecordId& id) { return bool(id); })) {
        if (const std::size_t needed = m_ids.size() + ids.size(); needed > m_ids.capacity())
            m_ids.reserve(std::max(needed, m_ids.capacity() + m_ids.capacity() / 2));
        m_ids.insert(m_ids.end(), ids.begin(), ids.end());
        m_slots = {};
        m_steps = 0;
        ++m_changeCount;
        return;
    }
    // Many into none, as the selection of a list sorted afresh: the table that tells repeats, 8 MB for a
    // million and each of its slots a miss of the processor's caches, is made once it is asked for.
    if (m_ids.empty() && ids.size() >= kManyIds)
        if (std::optional<std::vector<RecordId>> distinct = NumberSet::Distinct(ids))
            return assign(std::move(*distinct));
    index(m_ids.size() + ids.size());
    // Room for all at once: growing a step at a time would end with the old list and one twice its size held
    // together. Small additions still grow it by half or more, so that many of them take linear time.
    if (const std::size_t needed = m_ids.size() + ids.size(); needed > m_ids.capacity())
        m_ids.reserve(std::max(needed, m_ids.capacity() + m_ids.capacity() / 2));
    for (const RecordId& id : ids) {
        if (int& slot = slotOf(id); slot == kFree && id) {
            m_ascending = m_ascending && (m_ids.empty() || m_ids.back() < id);
            m_ids.push_back(id);
            slot = GetCount() - 1;
            ++m_changeCount;
        }
    }
}

// A computed group of a million that a changed record joined made the table of its members, 8 MB, each slot
// a miss of the processor's caches, to find that it wasn't there yet; its place is found by halving, and
// the list moves up once for all that join.
void RecordList::addInOrder(std::span<const RecordId> ids)
{
    if (!m_ascending || !m_slots.empty() || m_ids.empty() || ids.size() >= m_ids.size() ||
        std::ranges::all_of(ids, [&](const RecordId& id) { return m_ids.back() < id; }))
        return add(ids);
    std::vector<RecordId> joining;
    for (const RecordId& id : ids) {
        if (id && !halve(id))
            joining.push_back(id);
    }
    if (joining.empty())
        return;
    std::ranges::sort(joining);
    joining.erase(std::unique(joining.begin(), joining.end()), joining.end());
    const std::size_t count = m_ids.size();
    m_ids.resize(count + joining.size());
    // From the end, each id moves once.
    auto to = m_ids.rbegin();
    auto from = m_ids.rbegin() + static_cast<std::ptrdiff_t>(joining.size());
    for (auto next = joining.rbegin(); next != joining.rend(); ++to) {
        if (from != m_ids.rend() && *next < *from)
            *to = *from++;
        else
            *to = *next++;
    }
    m_steps = 0;
    ++m_changeCount;
}

void RecordList::removeIf(const std::function<bool(const RecordId&)>& unwanted)
{
    removeWhere(unwanted);
}

// A template for the tests of many ids, which a call through std::function for each made slower by half.
// In place: copied into room made anew, each group of a million that lost a quarter had its 16 MB touched
// afresh. Room that most of them left is given back.
template <class Unwanted>
void RecordList::removeWhere(const Unwanted& unwanted, std::vector<RecordId>* taken)
{
    const auto first = std::ranges::find_if(m_ids, unwanted);
    if (first == m_ids.end())
        return;
    auto to = first;
    for (auto id = first; id != m_ids.end(); ++id) {
        if (!unwanted(*id))
            *to++ = *id;
        else if (taken)
            taken->push_back(*id);
    }
    m_ids.erase(to, m_ids.end());
    if (m_ids.size() < m_ids.capacity() / 2)
        m_ids.shrink_to_fit();
    // What is left of ids that ascend ascends.
    const bool ascending = m_ascending;
    assign(std::move(m_ids), ascending);
}

void RecordList::remove(const IRecordList& records, std::vector<RecordId>* taken)
{
    // Going through a million members for each id that leaves took most of a drop of a few into a group.
    if (m_ascending && m_slots.empty() && std::size_t(records.GetCount()) * 64 < m_ids.size()) {
        std::vector<std::size_t> leaving;
        for (const RecordId& id : records.GetRecordIDs()) {
            if (const auto position = halve(id))
                leaving.push_back(std::size_t(*position));
        }
        if (leaving.empty())
            return;
        std::ranges::sort(leaving);
        leaving.erase(std::unique(leaving.begin(), leaving.end()), leaving.end());
        if (taken) {
            for (const std::size_t position : leaving)
                taken->push_back(m_ids[position]);
        }
        auto to = m_ids.begin() + static_cast<std::ptrdiff_t>(leaving.front());
        for (std::size_t i = 0; i < leaving.size(); ++i) {
            const auto end = i + 1 < leaving.size()
                                 ? m_ids.begin() + static_cast<std::ptrdiff_t>(leaving[i + 1])
                                 : m_ids.end();
            to = std::move(m_ids.begin() + static_cast<std::ptrdiff_t>(leaving[i]) + 1, end, to);
        }
        m_ids.erase(to, m_ids.end());
        m_steps = 0;
        ++m_changeCount;
        return;
    }
    if (const auto set =
            WorthANumberSet(m_ids, records) ? NumberSet::Of(records.GetRecordIDs()) : std::nullopt)
        remove(*set, taken);
    else
        removeWhere([&](const RecordId& id) { return records.Contains(id); }, taken);
}

void RecordList::remove(const NumberSet& set, std::vector<RecordId>* taken)
{
    removeWhere([&](const RecordId& id) { return set.contains(id); }, taken);
}

template <class Wanted>
std::vector<RecordId> RecordList::select(const Wanted& wanted) const
{
    // In room made once, as a list grown a step at a time moves each time it fills.
    std::vector<RecordId> ids;
    ids.reserve(m_ids.size());
    std::ranges::copy_if(m_ids, std::back_inserter(ids), wanted);
    if (ids.size() < ids.capacity() / 2)
        ids.shrink_to_fit();
    return ids;
}

void RecordList::assign(std::vector<RecordId> ids, bool ascending)
{
    m_ids = std::move(ids);
    m_ascending = ascending || Ascending(m_ids);
    m_slots = {};
    m_steps = 0;
    ++m_changeCount;
}

RecordId RecordList::GetRecordID(int index) const
{
    return index >= 0 && index < GetCount() ? m_ids[index] : RecordId();
}

std::optional<int> RecordList::IndexOf(const RecordId& id) const
{
    if (m_ascending && m_slots.empty() && m_steps < 8 * m_ids.size())
        return halve(id);
    // One or two ids of a list in no order, as the selection of a list sorted afresh, are found by going
    // through it: for a million the table took 40 ms to make, each of its slots a miss of the processor's
    // caches, where going through the list takes a few.
    if (!m_ascending && m_slots.empty() && m_steps < m_ids.size()) {
        const auto found = std::ranges::find(m_ids, id);
        m_steps += static_cast<std::size_t>(found - m_ids.begin()) + 1;
        return found == m_ids.end() ? std::nullopt : std::optional(static_cast<int>(found - m_ids.begin()));
    }
    index(m_ids.size());
    const int position = slotOf(id);
    return position == kFree ? std::nullopt : std::optional(position);
}

std::optional<int> RecordList::halve(const RecordId& id) const
{
    // From where the last one was, in steps that double, and then by halving the last step: ids looked for
    // in their order cost a step or two each.
    const std::size_t count = m_ids.size();
    std::size_t low = std::min(m_finger, count - 1), high = low;
    if (m_ids[low] < id) {
        for (std::size_t step = 1; high < count && m_ids[high] < id; step *= 2)
            low = high, high = std::min(count, high + step);
    } else {
        for (std::size_t step = 1; low > 0 && id < m_ids[low]; step *= 2)
            high = low, low = low > step ? low - step : 0;
        if (id < m_ids[low])
            high = low;
    }
    m_steps += std::bit_width(high - low) + 1;
    const auto found = std::lower_bound(m_ids.begin() + low, m_ids.begin() + high, id);
    m_finger = static_cast<std::size_t>(found - m_ids.begin());
    return found != m_ids.end() && *found == id ? std::optional(static_cast<int>(m_finger)) : std::nullopt;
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
    return Guard([&] { remove(records); });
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
    if (const auto set = WorthANumberSet(m_ids, other) ? NumberSet::Of(other.GetRecordIDs()) : std::nullopt)
        return CreateInstance<RecordList>(select([&](const RecordId& id) { return set->contains(id); }));
    return CreateInstance<RecordList>(select([&](const RecordId& id) { return other.Contains(id); }));
}

CBasePtr<IRecordList> RecordList::Difference(const IRecordList& other) const
{
    if (const auto set = WorthANumberSet(m_ids, other) ? NumberSet::Of(other.GetRecordIDs()) : std::nullopt)
        return CreateInstance<RecordList>(select([&](const RecordId& id) { return !set->contains(id); }));
    return CreateInstance<RecordList>(select([&](const RecordId& id) { return !other.Contains(id); }));
}

std::vector<RecordId> IdsOf(DatabaseKey database, std::span<const int> numbers)
{
    // Written once: made empty first, a million ids were written twice, the first time into new memory.
    std::vector<RecordId> ids;
    ids.reserve(numbers.size());
    std::ranges::transform(numbers, std::back_inserter(ids),
                           [&](int number) { return RecordId{database, number}; });
    return ids;
}

} // namespace Engine
