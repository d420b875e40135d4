/*
 * Adds the rules of groups to a standard set: each listing hands its groups to the dependency
 * manager, whose verdict on a group then decides the icon in describe.
 */
#include "desktop/groups/sets/CRuleBasedSet.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/rules/CGroupDependencyManager.h"

namespace {

// Sync marks a group that is shared with others by storing the number of its icon with it.
bool isMarkedShared(const OVServices::IGroup& group)
{
    constexpr std::string_view kSharedIcon = "1089";
    std::string icon;
    return group.GetRule("ICON", icon) == Status::Ok && icon == kSharedIcon;
}

} // namespace

void CRuleBasedSet::RefreshSet()
{
    CStandardGroupSet::RefreshSet();
    // The base class must have listed the rows first, since items() is what gets registered. A
    // group that can't be fetched is passed over.
    for (const std::string& id : items()) {
        if (const auto group = getGroup(id))
            controller().rules().RegisterGroup(group);
    }
}

GroupRow CRuleBasedSet::describe(std::string_view id) const
{
    GroupRow row = CStandardGroupSet::describe(id);
    // A dead rule takes precedence over the shared mark, and only editable rows are checked for
    // it.
    if (row.editable && controller().rules().isDead(id))
        row.icon = row.kind == GroupKind::Smart ? "group-smart-broken" : "group-combined-broken";
    else if (row.kind == GroupKind::Plain && isMarkedShared(*getGroup(id)))
        row.icon = "group-shared";
    return row;
}

MenuTable CRuleBasedSet::GetDynamicMenu(std::string_view id) const
{
    MenuTable menu = CStandardGroupSet::GetDynamicMenu(id);
    // The first entry of the base menu stays on top, so that menu mustn't be empty.
    menu.insert(menu.begin() + 1, {kCreateSmartGroup, kCreateFromGroups, "-"});
    return menu;
}
