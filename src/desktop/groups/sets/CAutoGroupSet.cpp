/*
 * Fills the top of the pane from the active database's automatic groups and adds fixed rows for
 * all references, sync and the Trash. The engine stores the groups, while m_details remembers by
 * id what kind each one is and which file type it is for; rank, menu and hiding follow from that.
 * Questions about a row's count, records or status go to the database that databaseOfRow finds,
 * and otherwise to CStandardGroupSet. The constructor makes two groups that rules keep filled, and
 * postAutoGroup must know their ids so as not to overwrite them.
 */
#include "desktop/groups/sets/CAutoGroupSet.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/rules/CGroupDependencyManager.h"
#include "desktop/groups/rules/IMissingLinksGroup.h"
#include "desktop/groups/rules/IRecentlyAddedGroup.h"
#include "desktop/groups/rules/IUnfiledGroup.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/groups/sets/SaveErrors.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"

using namespace OVServices;
using SyncState = ILibraryGroups::SyncState;

namespace {

constexpr std::string_view kSyncRowId = "2";

// The order of the rows between All References and the Trash; those of one rank go by name.
enum Rank { kWithFileType, kOther, kSync, kConflicts, kRecentlyAdded, kUnfiled };

// Listing the rows and OnMembersChanged both rely on this, so that the rows left out when empty
// are the same ones whose emptying calls for a new listing.
bool hidesWhenEmpty(GroupKind kind)
{
    return kind == GroupKind::Conflicts || kind == GroupKind::MissingLinks;
}

// Any status but Ok becomes null. The function holds tests for that, and databaseOfRow passes it
// on, so that the Trash is then treated as a row without a database.
CBasePtr<IDatabase> trashOf(IDatabase& database)
{
    CBasePtr<IDatabase> trash;
    return database.GetSecondaryDatabase(trash) == Status::Ok ? trash : nullptr;
}

// In the library itself or in its Trash.
bool holds(IDatabase& database, const IRecordList& records)
{
    // An empty list has no first record to ask. It counts as held, so postAutoGroup makes an empty
    // group in the active database.
    if (records.GetCount() == 0)
        return true;
    // Only the first record's key is compared, so the list is taken to come from a single
    // database.
    const DatabaseKey key = records.GetRecordID(0).database;
    const auto trash = trashOf(database);
    return key == database.GetKey() || (trash && key == trash->GetKey());
}

Status createGroup(IDatabase& database, const std::wstring& name, CBasePtr<IGroup>& group)
{
    CBasePtr<IGroups> groups;
    const Status status = database.GetGroups(groups);
    return status == Status::Ok
               ? groups->CreateGroup(Common::ToUTF8(name), GroupType::Automatic, nullptr, group)
               : status;
}

} // namespace

// The body runs once m_settings and m_details exist, since addRuleGroup uses both. The
// controller's library and rules must be ready before this set is made. An id stays empty if its
// group couldn't be saved.
CAutoGroupSet::CAutoGroupSet(CGroupController& controller)
    : CStandardGroupSet(controller, kAutoSetId), m_settings(controller.library().getUserDatabase())
{
    m_recentlyAddedId = addRuleGroup<IRecentlyAddedGroup>(GroupKind::RecentlyAdded);
    m_unfiledId = addRuleGroup<IUnfiledGroup>(GroupKind::Unfiled);
}

template <class Task>
std::string CAutoGroupSet::addRuleGroup(GroupKind kind)
{
    // This is the user's own library and not database(), which follows the mode and may be the
    // temporary one.
    const auto library = controller().library().getUserDatabase();
    CBasePtr<IGroup> group;
    if (!CheckGroupSaved(createGroup(*library, NameOfKind(kind), group)))
        return {};
    // The kind is noted before the task is registered, so that a listing set off by the task would
    // already find the right rank and menu.
    m_details[group->GetID()].kind = kind;
    controller().rules().RegisterTask(std::make_unique<Task>(library, group, m_settings));
    return group->GetID();
}

std::string CAutoGroupSet::postAutoGroup(GroupKind kind, const std::wstring& name, const IRecordList& records,
                                         std::string_view fileType)
{
    const auto library = controller().library().getUserDatabase();
    // A group belongs with its records. Online, records of the temporary library make a group
    // there, while records from anywhere else go to the user's library.
    const auto owner = holds(*database(), records) ? database() : library;
    CBasePtr<IGroup> group;
    if (!CheckGroupSaved(createGroup(*owner, name, group)))
        return {};
    const std::string id = group->GetID();
    // CreateGroup can answer with the group that already bears the name, which is how a refill
    // works. A name that leads to Unfiled or Recently Added would replace members that a rule
    // decides, so it is reported as taken before any records are written.
    const bool nameIsTaken = id == m_unfiledId || id == m_recentlyAddedId;
    if (!CheckGroupSaved(nameIsTaken ? Status::AlreadyExists : group->ReplaceRecords(records)))
        return {};
    // A refill keeps the id but may bring another kind or file type, so the old entry is
    // overwritten.
    m_details[id] = {kind, std::string(fileType)};
    // The task is given the user's library, so a group made in another database gets none.
    if (kind == GroupKind::MissingLinks && owner == library)
        controller().rules().RegisterTask(std::make_unique<IMissingLinksGroup>(library, group));
    return id;
}

void CAutoGroupSet::toggleUnfiledGroup()
{
    // The setting changes before the report goes out, so that the group isn't reported as changed
    // while the old value still stands.
    m_settings.setIncludesSmartGroups(!m_settings.includesSmartGroups());
    controller().rules().ReportChange(m_unfiledId);
}

void CAutoGroupSet::setRecentlyAddedRange(int days)
{
    if (days == m_settings.recentDays()) // The range shown, chosen again.
        return;
    m_settings.setRecentDays(days);
    controller().rules().ReportChange(m_recentlyAddedId);
}

CBasePtr<IDatabase> CAutoGroupSet::database() const
{
    return controller().activeDatabase();
}

std::vector<std::string> CAutoGroupSet::getSetMembership(IGroups& groups)
{
    std::vector<std::string> ids = groups.GetGroupIDs(GroupType::Automatic);
    // This does more than filter: shouldHideSetItem may delete an empty group from the library on
    // the way.
    std::erase_if(ids, [&](const std::string& id) { return shouldHideSetItem(groups, id); });
    // Until updateSyncStatus is first called there is no state, and so no row.
    if (m_syncState && !isOnline())
        ids.emplace_back(kSyncRowId);

    // A multimap keeps entries of equal rank in the order they were added, so the order within a
    // rank is the one GetGroupIDs gave. For example, Unfiled, a plain group and one with a file
    // type come out as file type, plain, Unfiled, between All References and the Trash.
    std::multimap<int, std::string> ranked;
    for (std::string& id : ids)
        ranked.emplace(rankOf(id), std::move(id));
    std::vector<std::string> rows{kAllReferencesId};
    for (auto& [rank, id] : ranked)
        rows.push_back(std::move(id));
    rows.emplace_back(kTrashId);
    return rows;
}

// An empty Conflicts group is only left out of the list, while an empty MissingLinks group is
// deleted as well. If the group can't be fetched or deleted, its row stays.
bool CAutoGroupSet::shouldHideSetItem(IGroups& groups, const std::string& id)
{
    const GroupKind kind = detailsOf(id).kind;
    CBasePtr<IGroup> group;
    if (!hidesWhenEmpty(kind) || groups.GetGroup(id, group) != Status::Ok || group->GetCount() > 0)
        return false;
    return kind == GroupKind::Conflicts || groups.DeleteGroup(id) == Status::Ok;
}

bool CAutoGroupSet::OnMembersChanged()
{
    return std::ranges::any_of(items(), [this](const std::string& id) {
        // A count that isn't known is an empty optional, which doesn't equal 0, so such a row
        // causes no new listing.
        return hidesWhenEmpty(detailsOf(id).kind) && GetCount(id) == 0;
    });
}

const CAutoGroupSet::Details& CAutoGroupSet::detailsOf(std::string_view id) const
{
    // Ids without an entry, such as the fixed rows, read as Automatic with no file type. The
    // object is static because a reference to it is returned.
    static const Details unknown;
    const auto found = m_details.find(id);
    return found == m_details.end() ? unknown : found->second;
}

int CAutoGroupSet::rankOf(std::string_view id) const
{
    const Details& details = detailsOf(id);
    switch (details.kind) {
    case GroupKind::Conflicts: return kConflicts;
    case GroupKind::RecentlyAdded: return kRecentlyAdded;
    case GroupKind::Unfiled: return kUnfiled;
    // Only the kinds named above have a rank of their own. A MissingLinks group without a file
    // type, for instance, ranks as kOther among the ordinary automatic groups.
    default: return id == kSyncRowId ? kSync : details.fileType.empty() ? kOther : kWithFileType;
    }
}

bool CAutoGroupSet::isOnline() const
{
    return controller().getMode() == DisplayMode::Online;
}

// The list hears of a long change only at its end, while the library counts the new references as they come.
bool CAutoGroupSet::showsAll() const
{
    // While the database is busy this answers the value noted last, so synchronizeAllReferences,
    // if called then, stores the same value again.
    return database()->IsBusy() ? m_showedAll
                                : controller().library().shownCount() == database()->GetRecordCount();
}

bool CAutoGroupSet::showsPartOfAll() const
{
    return controller().currentGroup().kind == GroupKind::AllReferences && !showsAll();
}

GroupRow CAutoGroupSet::syncRow() const
{
    const bool configured = m_syncState != SyncState::NotConfigured;
    GroupRow row = GroupRow::of(
        {GroupKind::Action, std::string(kSyncRowId), GetSetId(),
         wLocalString(configured ? "IDS_SYNC_STATUS_GROUP_NAME" : "IDS_CONFIGURE_SYNC_GROUP_NAME")});
    row.icon = m_syncState == SyncState::Failed ? "group-sync-failed" : "group-sync";
    return row;
}

GroupRow CAutoGroupSet::describe(std::string_view id) const
{
    // The sync row has no group behind it, so it is answered before the base class is asked.
    if (id == kSyncRowId)
        return syncRow();
    GroupInfo info = CStandardGroupSet::describe(id);
    std::vector<std::wstring> otherNames;
    if (id == kAllReferencesId) {
        // One label is shown and the other goes into otherNames. If 12 of 200 references are
        // listed with All References selected, the row takes the "showing" label; once all 200 are
        // listed, the two change places.
        const char* all = isOnline() ? "IDS_ONLINE_ALL_REFERENCES_NAME" : "IDS_ALL_REFERENCES_NAME";
        const char* some = isOnline() ? "IDS_ONLINE_SHOWING_REFERENCES_NAME" : "IDS_SHOWING_REFERENCES_NAME";
        info.kind = GroupKind::AllReferences;
        info.name = wLocalString(showsPartOfAll() ? some : all);
        otherNames = {wLocalString(showsPartOfAll() ? all : some)};
        for (const GroupKind kind :
             {GroupKind::SearchResults, GroupKind::ImportedReferences, GroupKind::CopiedReferences,
              GroupKind::Duplicates, GroupKind::MissingLinks})
            otherNames.push_back(NameOfKind(kind));
    } else if (id == kTrashId) {
        info.kind = GroupKind::Trash;
        info.name = wLocalString(isOnline() ? "IDS_ONLINE_TRASH_GROUP_NAME" : "IDS_TRASH_GROUP_NAME");
    } else {
        info.kind = detailsOf(id).kind;
    }
    // Kind and name must be final here, since the row is built from them.
    GroupRow row = GroupRow::of(std::move(info));
    row.fileType = detailsOf(id).fileType;
    row.otherNames = std::move(otherNames);
    return row;
}

CBasePtr<IDatabase> CAutoGroupSet::databaseOfRow(std::string_view id) const
{
    return id == kAllReferencesId ? database() : id == kTrashId ? trashOf(*database()) : nullptr;
}

std::optional<int> CAutoGroupSet::GetCount(std::string_view id) const
{
    // While All References is selected, its badge follows the list: 12 after a search that finds
    // 12 of 200. With another group selected, the list says nothing about this row, and the badge
    // is the database's 200.
    if (id == kAllReferencesId && controller().currentGroup().kind == GroupKind::AllReferences)
        return controller().library().shownCount();
    const auto source = databaseOfRow(id);
    return source ? source->GetRecordCount() : CStandardGroupSet::GetCount(id);
}

// All References and the Trash count their databases, which costs nothing.
std::optional<int> CAutoGroupSet::GetCountBound(std::string_view id) const
{
    return databaseOfRow(id) ? GetCount(id) : CStandardGroupSet::GetCountBound(id);
}

CGroupSetController::RecordList CAutoGroupSet::GetRecords(std::string_view id) const
{
    const auto source = databaseOfRow(id);
    if (!source)
        return CStandardGroupSet::GetRecords(id);
    RecordList records;
    // A failed read is reported and gives null, not a list filled in part.
    return ReportOnError(source->GetAllRecords(records)) ? records : nullptr;
}

std::wstring CAutoGroupSet::GetStatusMessage(std::string_view id) const
{
    const auto source = databaseOfRow(id);
    if (!source)
        return CStandardGroupSet::GetStatusMessage(id);
    // The text gets the number listed and then the database's total, and the plural goes by the
    // total: with 1 listed of 5 it is that of 5.
    const int count = source->GetRecordCount();
    return wLocalString(id == kTrashId ? "IDS_STATUS_FOR_TRASH" : "ID_DATABASE_STATUS",
                        countText(controller().library().shownCount()), countText(count),
                        getPluralStr(count));
}

MenuTable CAutoGroupSet::GetDynamicMenu(std::string_view id) const
{
    // The row is described in full because m_details doesn't hold the kind of the Trash, nor
    // whether a group can be deleted.
    const GroupRow row = describe(id);
    switch (row.kind) {
    case GroupKind::Trash: return {kEmptyTrash};
    case GroupKind::Unfiled: return {kToggleSmartGroupsInUnfiled};
    case GroupKind::Conflicts: return {"references.resolveSyncConflicts"};
    case GroupKind::RecentlyAdded: return {std::begin(kRecentlyAddedRanges), std::end(kRecentlyAddedRanges)};
    default: return row.deletable ? MenuTable{kDeleteGroup} : MenuTable();
    }
}

// The id isn't needed, as the sync row is the only one here of the kind Action.
void CAutoGroupSet::Click(std::string_view)
{
    if (m_syncState == SyncState::NotConfigured)
        controller().messages().Send(ConfigureSync{});
    else
        controller().messages().Send(ShowSyncStatus{});
}

bool CAutoGroupSet::AcceptRecords(std::string_view id, const IRecordList& records)
{
    // The Trash is sent its own copy of the list, and the answer is that of the message. All
    // References answers true without doing anything.
    const GroupRow row = describe(id);
    if (row.kind == GroupKind::Trash)
        return controller().messages().Send(AddToTrash{.records = records.Copy()});
    // The groups that the user can't delete are those whose members a rule decides.
    return row.kind == GroupKind::AllReferences ||
           (row.deletable && CStandardGroupSet::AcceptRecords(id, records));
}
