/*
 * Answers for one group through a GroupEntry that it shares with the library's GroupStore. Reads
 * go through members(), which starts from the stored list and leaves out records known to be
 * damaged; changes go through store(), which first makes sure the group still exists, and run
 * inside Guard, so a failure comes back as a Status. The list without damaged members is cached in
 * m_whole and made again when the stored list or the number of damaged records found changes.
 */
#include "engine/store/api/Group.h"

#include "engine/core/Guard.h"

using namespace OVServices;

namespace Engine {

GroupStore& Group::store() const
{
    // The shared pointer keeps the entry alive after the group is deleted, so a live entry proves
    // nothing; the store's own map is asked instead.
    Require(m_library->groups().entries().contains(m_entry->id), Status::NotFound);
    return m_library->groups();
}

const CBasePtr<RecordList>& Group::stored() const
{
    // The Status is dropped because readers have no way to pass it on. If the read leaves no
    // members, the empty list below is returned and the next call tries again.
    if (!m_entry->members && m_library->isOpen())
        (void)Guard([&] { m_library->groups().read(*m_entry); });
    // Static, because the method returns a reference, which has to stay valid after it returns.
    static const CBasePtr<RecordList> none = CreateInstance<RecordList>();
    return m_entry->members ? m_entry->members : none;
}

bool Group::leavesOutNone() const
{
    return m_library->damagedFound() == 0 || !m_library->isOpen();
}

Group::Whole& Group::whole() const
{
    const CBasePtr<RecordList>& stored = this->stored();
    const std::size_t damaged = m_library->damagedFound();
    // The cache holds a counted pointer to the list it was made from, so that list can't be freed
    // and its address reused by another, which would make this comparison match wrongly.
    if (m_whole.of != stored || m_whole.changeCount != stored->changeCount() ||
        m_whole.damagedFound != damaged) {
        // Reads no record, and makes neither the members' table nor a copy of them all, which would be new
        // memory as large as the list, whose making outgrows the list once it no longer fits the cache.
        m_whole = {nullptr, stored, stored->changeCount(), damaged, m_library->damagedAmong(*stored)};
    }
    return m_whole;
}

const RecordList& Group::members() const
{
    const RecordList& stored = *this->stored();
    if (leavesOutNone())
        return stored;
    Whole& whole = this->whole();
    if (whole.damaged.empty())
        return stored;
    if (!whole.members) {
        const std::span<const RecordId> all = stored.GetRecordIDs();
        std::vector<RecordId> ids;
        ids.reserve(all.size() - whole.damaged.size());
        std::size_t from = 0;
        // Copies the runs between damaged positions, which have to be ascending and distinct. With
        // five members and damaged positions 1 and 3, it copies 0, then 2, then 4, filling the
        // three places reserved.
        for (const std::size_t damaged : whole.damaged) {
            ids.insert(ids.end(), all.begin() + from, all.begin() + damaged);
            from = damaged + 1;
        }
        ids.insert(ids.end(), all.begin() + from, all.end());
        whole.members = CreateInstance<RecordList>(std::move(ids));
    }
    return *whole.members;
}

bool Group::isCurrent() const
{
    (void)stored(); // Which reads the stamp with them.
    // A group stamped at change count 7 is current while the library's count is 7, and stops being
    // so at 8 without the group being touched.
    return m_entry->stamp == m_library->changeCount();
}

Status Group::setCurrent(bool current)
{
    return Guard([&] { store().setCurrent(*m_entry, current); });
}

GroupType Group::GetType() const
{
    return m_entry->type;
}

std::string Group::GetID() const
{
    return m_entry->id;
}

std::string Group::GetName() const
{
    return m_entry->name;
}

Status Group::SetName(std::string_view name)
{
    return Guard([&] { store().rename(*m_entry, name); });
}

Status Group::GetRule(std::string_view name, std::string& value) const
{
    // A missing rule leaves the caller's value as it was.
    const auto rule = m_entry->rules.find(name);
    if (rule == m_entry->rules.end())
        return Status::NoProperty;
    value = rule->second;
    return Status::Ok;
}

Status Group::SetRule(std::string_view name, std::string_view value)
{
    return Guard([&] { store().setRule(*m_entry, name, value); });
}

// The groups pane counts every group: a count makes no list of the members that aren't damaged, nor reads
// them while none is.
int Group::GetCount() const
{
    // Members not yet read are counted by the store, without loading them. If that fails, the
    // count falls through to the stored list.
    if (!m_entry->members && m_library->isOpen() && m_library->damagedFound() == 0) {
        int count = 0;
        if (Guard([&] { count = m_library->groups().count(*m_entry); }) == Status::Ok)
            return count;
    }
    const int stored = this->stored()->GetCount();
    // Ten stored members with two damaged give 8, without the filtered list being made.
    return leavesOutNone() ? stored : stored - static_cast<int>(whole().damaged.size());
}

RecordId Group::GetRecordID(int index) const
{
    return members().GetRecordID(index);
}

std::span<const RecordId> Group::GetRecordIDs() const
{
    // The span owns nothing: it views a list held by the group or its entry, and is good just
    // until that list is changed or replaced.
    return members().GetRecordIDs();
}

std::optional<int> Group::IndexOf(const RecordId& id) const
{
    return members().IndexOf(id);
}

bool Group::Contains(const RecordId& id) const
{
    return members().Contains(id);
}

Status Group::GetDatabase(const RecordId& id, CBasePtr<IDatabase>& database) const
{
    return members().GetDatabase(id, database);
}

// Those leaving come first and those joining second; both have the same type, so a swap would
// compile.
Status Group::changeMembers(const IRecordList& leaving, const IRecordList& joining)
{
    return Guard([&] { store().changeMembers(*m_entry, leaving, joining); });
}

Status Group::AddRecord(const RecordId& id)
{
    return AddRecords(RecordList({id}));
}

Status Group::AddRecords(const IRecordList& records)
{
    return changeMembers(RecordList(), records);
}

Status Group::RemoveRecord(const RecordId& id)
{
    return RemoveRecords(RecordList({id}));
}

Status Group::RemoveRecords(const IRecordList& records)
{
    return changeMembers(records, RecordList());
}

Status Group::RemoveAll()
{
    // Damaged members aren't in members(), so they aren't among those asked to leave.
    // ReplaceRecords has the same limit.
    return RemoveRecords(members());
}

Status Group::ReplaceRecords(const IRecordList& records)
{
    return changeMembers(members(), records);
}

Status Group::TakeRecords(std::vector<RecordId> ids)
{
    return Guard([&] { store().takeMembers(*m_entry, std::move(ids)); });
}

CBasePtr<IRecordList> Group::Copy() const
{
    return members().Copy();
}

CBasePtr<IRecordList> Group::CopyRange(int first, int count) const
{
    return members().CopyRange(first, count);
}

CBasePtr<IRecordList> Group::Union(const IRecordList& other) const
{
    return members().Union(other);
}

CBasePtr<IRecordList> Group::Intersection(const IRecordList& other) const
{
    return members().Intersection(other);
}

CBasePtr<IRecordList> Group::Difference(const IRecordList& other) const
{
    return members().Difference(other);
}

} // namespace Engine
