#include "engine/store/api/Group.h"

#include "engine/core/Guard.h"

using namespace OVServices;

namespace Engine {

GroupStore& Group::store() const
{
    Require(m_library->groups().entries().contains(m_entry->id), Status::NotFound);
    return m_library->groups();
}

const RecordList& Group::members() const
{
    const CBasePtr<RecordList>& stored = m_entry->members;
    const std::size_t damaged = m_library->damagedFound();
    if (damaged == 0 || !m_library->isOpen())
        return *stored;
    if (m_whole.of != stored || m_whole.changeCount != stored->changeCount() ||
        m_whole.damagedFound != damaged) {
        m_whole = {nullptr, stored, stored->changeCount(), damaged};
        // Reads no record, and goes through the members in their order: looking each damaged record up among
        // them would make the members' table, whose making outgrows the list once it no longer fits the
        // cache.
        std::vector<RecordId> ids(stored->GetRecordIDs().begin(), stored->GetRecordIDs().end());
        m_library->leaveOutDamaged(ids);
        if (ids.size() != stored->GetRecordIDs().size())
            m_whole.members = CreateInstance<RecordList>(std::move(ids));
    }
    return m_whole.members ? *m_whole.members : *stored;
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

int Group::GetCount() const
{
    return members().GetCount();
}

RecordId Group::GetRecordID(int index) const
{
    return members().GetRecordID(index);
}

std::span<const RecordId> Group::GetRecordIDs() const
{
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
    return RemoveRecords(members());
}

Status Group::ReplaceRecords(const IRecordList& records)
{
    return changeMembers(members(), records);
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
