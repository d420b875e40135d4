#include "engine/store/api/Groups.h"

#include "engine/core/Guard.h"
#include "engine/store/api/Group.h"
#include "foundation/text/Collator.h"

using namespace OVServices;

namespace Engine {

namespace {

// A closed library has none.
const GroupStore::Entries& entriesOf(const Library& library)
{
    static const GroupStore::Entries none;
    return library.isOpen() ? library.groups().entries() : none;
}

} // namespace

Library& Groups::LibraryOf(IGroups& groups)
{
    return *dynamic_cast<Groups&>(groups).m_library;
}

Status Groups::CreateGroup(std::string_view name, GroupType type, const IRecordList* records,
                           CBasePtr<IGroup>& group)
{
    return Guard(
        [&] { group = CreateInstance<Group>(*m_library, m_library->groups().create(name, type, records)); });
}

Status Groups::DeleteGroup(std::string_view id)
{
    return Guard([&] { m_library->groups().remove(id); });
}

Status Groups::GetGroup(std::string_view id, CBasePtr<IGroup>& group)
{
    return Guard([&] { group = CreateInstance<Group>(*m_library, m_library->groups().find(id)); });
}

int Groups::GetGroupCount(GroupType type) const
{
    return static_cast<int>(std::ranges::count(entriesOf(*m_library), type,
                                               [](const auto& entry) { return entry.second->type; }));
}

std::vector<std::string> Groups::GetGroupIDs(GroupType type, bool ascending) const
{
    std::vector<std::string> ids;
    for (const auto& [id, group] : entriesOf(*m_library)) {
        if (group->type == type)
            ids.push_back(id);
    }
    SortGroupIDs(ids, ascending);
    return ids;
}

void Groups::SortGroupIDs(std::vector<std::string>& ids, bool ascending) const
{
    static const Collator collator({}, Collator::Case::Ignore, Collator::Digits::AsNumbers);
    static const GroupEntry unknown{};
    const auto& entries = entriesOf(*m_library);
    const auto entryOf = [&](const std::string& id) -> const GroupEntry& {
        const auto found = entries.find(id);
        return found == entries.end() ? unknown : *found->second;
    };
    const auto precedes = [&](const GroupEntry& a, const GroupEntry& b) {
        const int order = collator.compare(a.name, b.name);
        return order == 0 ? std::tie(a.row, a.id) < std::tie(b.row, b.id) : (order < 0) == ascending;
    };
    std::ranges::sort(ids, precedes, entryOf);
}

} // namespace Engine
