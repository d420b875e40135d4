/*
 * Shows the engine's groups as rows, working from what RefreshSet last read: the store, the
 * ordered ids that the subclass picked, and the opened group for each id. The other methods look
 * an id up there and tell apart the heading, whose id is the set's own, a group, and a row that is
 * neither. The heading's union of records is built on first use and dropped when members or rows
 * change. Edits go straight to the engine, so the rows follow only at the next RefreshSet.
 */
#include "desktop/groups/sets/CStandardGroupSet.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/sets/SaveErrors.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

using namespace OVServices;

namespace {

// A type without a case here becomes Automatic, whose usual abilities let it be deleted but not
// take records.
GroupKind kindOf(GroupType type)
{
    switch (type) {
    case GroupType::Plain: return GroupKind::Plain;
    case GroupType::Smart: return GroupKind::Smart;
    case GroupType::Combined: return GroupKind::Combined;
    case GroupType::OnlineSearch: return GroupKind::OnlineSearch;
    case GroupType::Shared: return GroupKind::Shared;
    default: return GroupKind::Automatic;
    }
}

} // namespace

CBasePtr<IDatabase> CStandardGroupSet::database() const
{
    return controller().library().getUserDatabase();
}

void CStandardGroupSet::sortByName(const IGroups& groups, std::vector<std::string>& ids) const
{
    // The flag is the opposite of the controller's: true asks for ascending order.
    groups.SortGroupIDs(ids, !controller().isDescending());
}

void CStandardGroupSet::RefreshSet()
{
    m_items.clear();
    m_itemSet.clear();
    m_groups.clear();
    m_setRecords = nullptr;
    // The old rows are gone by now, so without a database, or when its groups can't be read, the
    // set is left empty rather than stale.
    if (const auto source = database(); !source || source->GetGroups(m_store) != Status::Ok)
        return;
    m_items = getSetMembership(*m_store);
    m_itemSet.insert(m_items.begin(), m_items.end());
    for (const std::string& id : m_items) {
        // An id whose group can't be opened stays in m_items but gets no entry here: describe then
        // makes it an Action row, and GetCount has no count for it.
        if (CBasePtr<IGroup> group; m_store->GetGroup(id, group) == Status::Ok)
            m_groups.emplace(id, std::move(group));
    }
}

// Rows and opened groups stay as they are. Only the cached union goes, and the next GetSetRecords
// builds it again.
bool CStandardGroupSet::OnMembersChanged()
{
    m_setRecords = nullptr;
    return false;
}

CBasePtr<IGroup> CStandardGroupSet::getGroup(std::string_view id) const
{
    const auto found = m_groups.find(id);
    return found == m_groups.end() ? nullptr : found->second;
}

GroupRow CStandardGroupSet::describe(std::string_view id) const
{
    // Action without a name is what remains for an id that is neither a group nor the heading, for
    // the subclass to fill in.
    GroupInfo info{GroupKind::Action, std::string(id), GetSetId()};
    if (const auto group = getGroup(id)) {
        info.kind = kindOf(group->GetType());
        info.name = Common::UTF8ToWide(group->GetName());
    } else if (id == GetSetId()) {
        info.kind = GroupKind::GroupSet;
        info.name = getHeadingLabel();
    }
    return GroupRow::of(std::move(info));
}

const IRecordList& CStandardGroupSet::GetSetRecords() const
{
    if (!m_setRecords) {
        m_setRecords = GetDatabaseService()->CreateRecordList();
        for (const auto& [id, group] : m_groups)
            ReportOnError(m_setRecords->AddRecords(*group));
    }
    return *m_setRecords;
}

std::optional<int> CStandardGroupSet::GetCount(std::string_view id) const
{
    if (id == GetSetId())
        return GetSetRecords().GetCount();
    const auto group = getGroup(id);
    return group ? std::optional(group->GetCount()) : std::nullopt;
}

// A group holds records of its own library only, and the heading stands for their union.
std::optional<int> CStandardGroupSet::GetCountBound(std::string_view) const
{
    const auto source = database();
    return source ? std::optional(source->GetRecordCount()) : std::nullopt;
}

CGroupSetController::RecordList CStandardGroupSet::GetRecords(std::string_view id) const
{
    if (id == GetSetId())
        return GetSetRecords().Copy();
    const auto group = getGroup(id);
    return group ? group->Copy() : nullptr;
}

std::wstring CStandardGroupSet::GetStatusMessage(std::string_view id) const
{
    const std::optional<int> count = GetCount(id);
    if (!count)
        return {};
    // A reference made while the group is shown joins the list's end, in or out of the group, and stays
    // there through a search in the group: the line counts only the group's own among the shown.
    const ILibraryWindow& library = controller().library();
    int shown = library.shownCount();
    if (const RecordList joined = library.joinedRecords(); joined->GetCount() > 0) {
        // Difference leaves the joined records that the group lacks. With 12 shown and 3 joined,
        // of which 1 is in the group, 2 are taken off and the line says 10. A row without records
        // keeps the full number.
        if (const RecordList records = GetRecords(id))
            shown -= joined->Difference(*records)->GetCount();
    }
    return wLocalString("%1 %2 %3 %4 %5%6%7 %8)", wLocalString("IDS_GROUP_SET_SHOWING"), countText(shown),
                        wLocalString("IDS_GROUP_SET_ARTICLE"), countText(*count),
                        wLocalString("IDS_GROUP_SET_PHRASE", getPluralStr(*count)),
                        id == GetSetId() ? wLocalString("IDS_GROUP_SET_SET") : L"",
                        wLocalString("IDS_GROUP_SET_ALL_REFERENCES"),
                        countText(controller().activeDatabase()->GetRecordCount()));
}

MenuTable CStandardGroupSet::GetDynamicMenu(std::string_view id) const
{
    if (id == GetSetId())
        return {kCreateGroup};
    MenuTable menu{kCreateGroup, kRenameGroup};
    // This asks the virtual describe rather than the group's type, so a subclass that changes the
    // row's abilities changes the menu too.
    if (describe(id).editable)
        menu.emplace_back(kEditGroup);
    menu.insert(menu.end(),
                {kDeleteGroup, "-", "groups.share", "-", "groups.createCitationReport", "groups.venuefit"});
    return menu;
}

std::vector<CBasePtr<IGroup>> CStandardGroupSet::listsOf(std::string_view id) const
{
    std::vector<CBasePtr<IGroup>> lists;
    for (const auto& [groupId, group] : m_groups) {
        const bool computed = group->GetType() == GroupType::Smart || group->GetType() == GroupType::Combined;
        // The heading gathers each group kept by hand, a row its own at most. The result is empty
        // for a smart or combined group and for an id that is no group.
        if (!computed && (id == GetSetId() || id == groupId))
            lists.push_back(group);
    }
    return lists;
}

bool CStandardGroupSet::AcceptRecords(std::string_view id, const IRecordList& records)
{
    const auto lists = listsOf(id);
    // The check for an empty list is needed because all_of is true for no groups, which would pass
    // off a drop on a smart group as accepted. The first group that can't be saved ends the loop,
    // and later ones aren't tried.
    return !lists.empty() && std::ranges::all_of(lists, [&](const auto& group) {
        return CheckGroupSaved(group->AddRecords(records));
    });
}

bool CStandardGroupSet::RemoveRecords(std::string_view id, const IRecordList& records)
{
    // Unlike AcceptRecords, this returns true when no list stands behind the row, as there was
    // nothing to take out.
    return std::ranges::all_of(
        listsOf(id), [&](const auto& group) { return CheckGroupSaved(group->RemoveRecords(records)); });
}

bool CStandardGroupSet::RenameGroup(std::string_view id, const std::wstring& name)
{
    const auto group = getGroup(id);
    return group && CheckGroupSaved(group->SetName(Common::ToUTF8(name)));
}

bool CStandardGroupSet::RemoveGroup(std::string_view id)
{
    // Looking the group up first also guards m_store: m_groups has entries only after GetGroups
    // has succeeded.
    return getGroup(id) && CheckStatus("IDS_GROUP_DELETE_ERROR", m_store->DeleteGroup(id));
}
