/*
 * Joins a stored set of group ids with the rows shown for it. The storage holds the name and the
 * members, getSetMembership turns the members into rows, and describe, the menu and renaming treat
 * the heading as the set itself while group rows go to the base class.
 */
#include "desktop/groups/sets/CUserGroupSet.h"

#include "desktop/groups/GroupCommandIds.h"
#include "foundation/strings/LocalString.h"

using namespace OVServices;

CUserGroupSet::CUserGroupSet(CGroupController& controller, CSetStorageHelper storage)
    : CRuleBasedSet(controller, storage.set().id), m_storage(std::move(storage))
{
}

std::wstring CUserGroupSet::getHeadingLabel() const
{
    const std::string& name = m_storage.set().name;
    return name.empty() ? wLocalString("IDS_UNKNOWN_SET_HEADER") : Common::UTF8ToWide(name);
}

std::vector<std::string> CUserGroupSet::getSetMembership(IGroups& groups)
{
    std::vector<std::string> ids;
    m_onlyPlainGroups = true;
    // Ids of deleted groups are passed over but stay in the storage. The rows are a separate copy,
    // so sorting them leaves the stored order alone.
    for (const std::string& id : memberIds()) {
        if (CBasePtr<IGroup> group; groups.GetGroup(id, group) == Status::Ok) {
            ids.push_back(id);
            // One smart or combined member makes this false for the whole set, and a set without
            // groups keeps it true. describe reads it, so it is right only after a refresh.
            m_onlyPlainGroups &= group->GetType() == GroupType::Plain;
        }
    }
    sortByName(groups, ids);
    return ids;
}

GroupRow CUserGroupSet::describe(std::string_view id) const
{
    GroupRow row = CRuleBasedSet::describe(id);
    if (row.kind == GroupKind::GroupSet) {
        row.renamable = true;
        row.releasesRecords = m_onlyPlainGroups;
    }
    return row;
}

MenuTable CUserGroupSet::GetDynamicMenu(std::string_view id) const
{
    MenuTable menu = CRuleBasedSet::GetDynamicMenu(id);
    menu.insert(menu.end(), {"-", kCreateGroupSet, kRenameGroupSet});
    if (id == GetSetId())
        menu.emplace_back(kDeleteGroupSet);
    return menu;
}

bool CUserGroupSet::RenameGroup(std::string_view id, const std::wstring& name)
{
    return id == GetSetId() ? m_storage.setName(Common::ToUTF8(name)) : CRuleBasedSet::RenameGroup(id, name);
}
