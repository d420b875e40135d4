/*
 * Finds the groups that no user set lists and shows them under a heading of their own, which is
 * hidden while there are none. Visibility rests on the rows of the last RefreshSet.
 */
#include "desktop/groups/sets/CUnfiledGroupsSet.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/sets/CUserGroupSet.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "foundation/strings/LocalString.h"

#include <unordered_set>

using namespace OVServices;

CUnfiledGroupsSet::CUnfiledGroupsSet(CGroupController& controller)
    : CRuleBasedSet(controller, kUnfiledGroupsSetId)
{
}

bool CUnfiledGroupsSet::isShownIn(DisplayMode mode) const
{
    return !items().empty() && CRuleBasedSet::isShownIn(mode);
}

std::wstring CUnfiledGroupsSet::getHeadingLabel() const
{
    return wLocalString("IDS_UNFILED_GROUPS_HEADER");
}

std::vector<std::string> CUnfiledGroupsSet::getSetMembership(IGroups& groups)
{
    // The views point into the sets' stored member lists, which must not change while this runs.
    // Those lists are read rather than the sets' rows, so the user sets needn't be refreshed
    // first. With plain groups A, B and C and a set listing B, the result is A and C.
    std::unordered_set<std::string_view> filed;
    for (const CUserGroupSet* set : controller().sets().userSets())
        filed.insert(set->memberIds().begin(), set->memberIds().end());

    std::vector<std::string> unfiled;
    for (const GroupType type : {GroupType::Plain, GroupType::Smart, GroupType::Combined}) {
        std::ranges::copy_if(groups.GetGroupIDs(type), std::back_inserter(unfiled),
                             [&](const std::string& id) { return !filed.contains(id); });
    }
    sortByName(groups, unfiled);
    return unfiled;
}
