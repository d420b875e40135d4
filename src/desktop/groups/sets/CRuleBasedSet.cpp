#include "desktop/groups/sets/CRuleBasedSet.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/rules/CGroupDependencyManager.h"

void CRuleBasedSet::RefreshSet()
{
    CStandardGroupSet::RefreshSet();
    for (const std::string& id : items()) {
        if (const auto group = get_group(id))
            controller().rules().RegisterGroup(group);
    }
}

GroupRow CRuleBasedSet::describe(std::string_view id) const
{
    GroupRow row = CStandardGroupSet::describe(id);
    if (row.editable && controller().rules().isDead(id))
        row.icon = row.kind == GroupKind::Smart ? "group-smart-broken" : "group-combined-broken";
    return row;
}

MenuTable CRuleBasedSet::GetDynamicMenu(std::string_view id) const
{
    MenuTable menu = CStandardGroupSet::GetDynamicMenu(id);
    menu.insert(menu.begin() + 1, {kCreateSmartGroup, kCreateFromGroups, "-"});
    return menu;
}
