/*
 * Ties the menu commands on references, groups and sets to the group controller. The constructor
 * installs functions on the window's CommandTarget that run a command and work out its state:
 * whether it is enabled, and for some its title or check mark. Commands on groups and sets pass
 * through handle(), which first asks for a pending edit to be committed. What they run then reads
 * the focused row afresh, and relies on the enabled check to have ruled out rows that it can't
 * take. Plain groups and sets are created first and named in the pane afterwards, while smart and
 * combined groups are posted after their editor has been accepted.
 */
#include "desktop/groups/GroupCommands.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/GroupConfirmations.h"
#include "desktop/groups/sets/CAutoGroupSet.h"
#include "desktop/groups/sets/CUserGroupSet.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/groups/IGroupEditors.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/setsearch/CSetSearchQuery.h"

using OVServices::GroupType;

void GroupCommands::registerCommands()
{
    CommandRegistry::add({&kShowAll, &kDeleteReferences, &kEmptyTrash, &kCreateGroup, &kRenameGroup,
                          &kDeleteGroup, &kAddReferencesTo, &kRemoveFromGroup, &kCreateGroupSet,
                          &kRenameGroupSet, &kDeleteGroupSet});
    // The same lookup fills m_editors in the constructor, and handleGroupCommands() installs these
    // three under the same condition. Keep the two lists alike, or a command would be registered
    // with nothing to run it.
    if (Providers::application().find<IGroupEditors>())
        CommandRegistry::add({&kCreateSmartGroup, &kCreateFromGroups, &kEditGroup});
}

GroupCommands::GroupCommands(CGroupController& controller)
    : CGeneralController(controller.library()),
      m_groups(controller),
      m_library(controller.library()),
      m_editors(Providers::application().find<IGroupEditors>())
{
    handleReferenceCommands();
    handleGroupCommands();
    handleSetCommands();
    handleSettings();
}

// Wraps a member function so that an edit in progress is finished before it runs. The functions
// passed here call focusRow() or focusUserSet() themselves, so they see the rows as they are after
// the commit.
void GroupCommands::handle(const Command& command, void (GroupCommands::*run)(),
                           CommandTarget::IsEnabled isEnabled)
{
    const auto afterPendingEdit = [this, run] {
        emit m_groups.commitPendingEdit();
        (this->*run)();
    };
    CommandTarget::of(&m_library).handle(command, afterPendingEdit, std::move(isEnabled));
}

void GroupCommands::handleReferenceCommands()
{
    CommandTarget& target = CommandTarget::of(&m_library);
    target.handle(
        kShowAll, [this] { m_groups.selectGroup(kAllReferencesId); },
        [this] {
            // Enabled whenever running it would change what is shown: another list or group, or
            // All References narrowed down. With 40 of 200 records shown it is enabled, with 200
            // of 200 it is not.
            return !m_groups.isCurrentShown() || m_groups.currentGroup().kind != GroupKind::AllReferences ||
                   m_library.shownCount() != m_groups.activeDatabase()->GetRecordCount();
        });
    target.handle(
        kDeleteReferences, [this] { m_groups.deleteReferences(); },
        [this](CommandState& state) {
            // canChangeSelectedReferences() won't do here, as it refuses the Trash, from which
            // references can be deleted too.
            state.enabled = m_library.selectedCount() > 0 && !m_library.IsReadOnly();
            if (m_groups.isTrashActive())
                state.title = qLocalString("IDS_MENU_DELETE_REFERENCES_FROM_TRASH");
        });
    target.handle(kEmptyTrash, [this] { messages().Send(EmptyTrash{}); }, [this] { return canEmptyTrash(); });
    target.handle(
        kRemoveFromGroup, [this] { m_groups.removeReferencesFromGroup(); },
        [this] {
            // The command acts on the references selected in the list, so it is off while the pane
            // has the focus. The shown list must also be the current group's, or the references
            // might not belong to the group they would be removed from.
            return canChangeSelectedReferences() && !m_groups.paneHasFocus() && m_groups.isCurrentShown() &&
                   m_groups.describe(m_groups.currentGroup()).releasesRecords;
        });
    target.handleSubmenu(kAddReferencesTo, [this] { return addReferencesEntries(); });
}

// The count of the Trash group settles most cases; the secondary database is asked for only when
// that count is zero. If it or its damaged records can't be fetched, the command stays disabled.
bool GroupCommands::canEmptyTrash() const
{
    if (m_library.IsReadOnly())
        return false;
    if (m_groups.autoSet().GetCount(kTrashId) > 0)
        return true;
    // Damaged records, which the Trash doesn't show, go with it too.
    CBasePtr<OVServices::IDatabase> trash;
    CBasePtr<OVServices::IRecordList> damaged;
    return m_library.getDatabase()->GetSecondaryDatabase(trash) == Status::Ok &&
           trash->GetDamagedRecords(damaged) == Status::Ok && damaged->GetCount() > 0;
}

void GroupCommands::handleGroupCommands()
{
    handle(kCreateGroup, &GroupCommands::createGroup, [this] { return canCreateGroup(); });
    handle(kRenameGroup, &GroupCommands::renameGroup, [this] {
        const GroupRow row = focusRow();
        // Set headings are renamed by kRenameGroupSet, which has a handler of its own.
        return canChangeRows() && row.renamable && row.kind != GroupKind::GroupSet;
    });
    // An automatic group is not stored, so it can go from a read-only library too.
    handle(kDeleteGroup, &GroupCommands::deleteGroup, [this] {
        const GroupRow row = focusRow();
        // Both ways need the pane's focus, since canChangeRows() checks it as well. Where editing
        // isn't allowed, a deletable row of the automatic set can still go, but one in a user set
        // can't.
        return row.deletable && (canChangeRows() || (m_groups.paneHasFocus() && row.setId == kAutoSetId));
    });
    // Without editors the three commands below get no handler, which is why their functions use
    // m_editors without a null check.
    if (!m_editors)
        return;
    handle(kCreateSmartGroup, &GroupCommands::createSmartGroup, [this] { return canCreateGroup(); });
    handle(kCreateFromGroups, &GroupCommands::createFromGroups, [this] { return canCreateGroup(); });
    handle(kEditGroup, &GroupCommands::editGroup, [this] { return canChangeRows() && focusRow().editable; });
}

void GroupCommands::handleSetCommands()
{
    // Holds for a set's heading and for the groups in it alike, so a set can be renamed or deleted
    // from any of its rows.
    const auto isInUserSet = [this] { return canChangeRows() && !focusUserSet().empty(); };
    handle(kCreateGroupSet, &GroupCommands::createSet, [this] {
        // The last permitted set can still be made: with kMaxSets - 1 sets the command is enabled,
        // with kMaxSets it is not.
        return !isOnline() && !m_library.IsReadOnly() &&
               std::ssize(m_groups.sets().userSets()) < UserGroups::kMaxSets;
    });
    handle(kRenameGroupSet, &GroupCommands::renameSet, isInUserSet);
    handle(kDeleteGroupSet, &GroupCommands::deleteSet, isInUserSet);
}

void GroupCommands::handleSettings()
{
    CommandTarget& target = CommandTarget::of(&m_library);
    // The handlers below keep this reference, so the automatic set must live for as long as they
    // can be called.
    CAutoGroupSet& autoSet = m_groups.autoSet();
    target.handle(
        kToggleSmartGroupsInUnfiled, [&autoSet] { autoSet.toggleUnfiledGroup(); },
        [this, &autoSet](CommandState& state) {
            state.enabled = m_groups.paneHasFocus() && !isOnline();
            if (autoSet.settings().includesSmartGroups())
                state.title = qLocalString("IDS_MENU_EXCLUDE_SMART_GROUPS");
        });
    // Ranges and commands are paired by index, so both tables must have the same order and length.
    // If they differed, a command would set and tick a range other than the one its title names.
    for (std::size_t range = 0; range < std::size(kRecentlyAddedRanges); ++range) {
        const int days = AutoGroupSettings::kRangesInDays.at(range);
        target.handle(
            kRecentlyAddedRanges[range], [&autoSet, days] { autoSet.setRecentlyAddedRange(days); },
            [this, &autoSet, days](CommandState& state) {
                // Compares with the stored setting instead of keeping a state here, so choosing
                // one range unticks the one before it.
                state.checked = autoSet.settings().recentDays() == days;
                state.enabled = m_groups.paneHasFocus() && !isOnline();
            });
    }
}

GroupRow GroupCommands::focusRow() const
{
    return m_groups.describe(m_groups.focusGroup());
}

// Gives an empty id for the automatic set and any other that findUserSet() doesn't know. Callers
// use that both as a test and, when posting a group, as "no particular set".
std::string GroupCommands::focusUserSet() const
{
    const std::string setId = m_groups.focusGroup().setId;
    return m_groups.sets().findUserSet(setId) ? setId : std::string();
}

bool GroupCommands::isOnline() const
{
    return m_groups.getMode() == DisplayMode::Online;
}

// The automatic set counts as well as the user sets. From there the group is posted with an empty
// set id, since focusUserSet() finds none. The pane needn't have the focus.
bool GroupCommands::canCreateGroup() const
{
    return !isOnline() && !m_library.IsReadOnly() &&
           (m_groups.focusGroup().setId == kAutoSetId || !focusUserSet().empty());
}

bool GroupCommands::canChangeRows() const
{
    return m_groups.paneHasFocus() && m_groups.isEditingAllowed();
}

// Guards changes to group membership, so the Trash is excluded.
bool GroupCommands::canChangeSelectedReferences() const
{
    return m_library.selectedCount() > 0 && !m_groups.isTrashActive() &&
           !m_library.getUserDatabase()->IsReadOnly();
}

void GroupCommands::createGroup()
{
    // Posts a group with no name and no records, then opens its name for editing in the pane. If
    // no row is found for the returned id, nothing is opened.
    if (const auto row = m_groups.findRow(m_groups.postGroup({}, nullptr, focusUserSet())))
        m_groups.sendEditName(*row);
}

void GroupCommands::createSmartGroup()
{
    // Read before the editor opens, so that the group goes into the set that was focused when the
    // command was given.
    const std::string setId = focusUserSet();
    std::wstring name = UserGroups::NameOrDefault({}, GroupType::Smart);
    SearchSpec search;
    // Creation is checked first, so no one fills in an editor for a group that would be refused.
    // The empty id stands for a group that doesn't exist yet. The editor works on name and search
    // in place, and they are posted only if it returns true.
    if (m_groups.user().isCreationAllowed() && m_editors->editSmartGroup(m_library, {}, name, search))
        m_groups.postSmartGroup(name, search, setId);
}

void GroupCommands::createFromGroups()
{
    const std::string setId = focusUserSet();
    std::wstring name = UserGroups::NameOrDefault({}, GroupType::Combined);
    CSetSearchQuery query;
    if (m_groups.user().isCreationAllowed() && m_editors->editCombinedGroup(m_library, {}, name, query))
        m_groups.postCombinedGroup(name, query, setId);
}

void GroupCommands::renameGroup()
{
    m_groups.sendEditName(focusRow());
}

void GroupCommands::editGroup()
{
    // A copy that can be changed: the editor writes the new name into it, while row.id still names
    // the group to change.
    GroupRow row = focusRow();
    if (row.kind == GroupKind::Smart) {
        SearchSpec search;
        m_groups.user().GetSearch(row.id, search); // One that can't be read is mended by making it anew.
        if (m_editors->editSmartGroup(m_library, row.id, row.name, search))
            m_groups.changeSmartGroup(row.id, row.name, search);
    } else if (CSetSearchQuery query; !m_groups.user().GetSearch(row.id, query)) {
        // A combined group whose query can't be read is not opened with an empty one, as a smart
        // group is; the user gets this warning and the group stays as it was.
        DisplayWarning(wLocalString("IDS_GROUP_CANNOT_BE_EDITED"));
    } else if (m_editors->editCombinedGroup(m_library, row.id, row.name, query)) {
        m_groups.changeCombinedGroup(row.id, row.name, query);
    }
}

void GroupCommands::deleteGroup()
{
    // The row is copied before the question is asked, so the group deleted is the one that was
    // named in it, even if the focus moves meanwhile.
    if (const GroupRow row = focusRow(); ConfirmDeleteGroup(m_groups, row))
        m_groups.deleteGroup(row.id);
}

void GroupCommands::createSet()
{
    // The new set goes right after the focused one. Its id comes back from createGroupSet(), and
    // the heading is found by it like any other row.
    const int position = m_groups.sets().positionAfter(m_groups.focusGroup().setId);
    if (const auto heading = m_groups.findRow(m_groups.createGroupSet({}, position)))
        m_groups.sendEditName(*heading);
}

void GroupCommands::renameSet()
{
    // value() throws if there is no such row. The command is enabled only while the focus is in a
    // user set, so its heading is expected to be found.
    m_groups.sendEditName(m_groups.findRow(focusUserSet()).value());
}

void GroupCommands::deleteSet()
{
    const GroupRow heading = m_groups.findRow(focusUserSet()).value();
    // One user set has to remain. With two the question is asked, with one the user is told why it
    // can't go, as the command itself stays enabled.
    if (m_groups.sets().userSets().size() < 2)
        DisplayMessage(wLocalString("IDS_CANNOT_DELETE_LAST_GROUP_SET"));
    else if (ConfirmDeleteGroupSet(m_groups, heading))
        m_groups.user().deleteSetAndGroups(heading.id);
}

// A set with two plain groups and one smart group adds four entries to the first: a blank one, the
// set's name as a disabled heading, and the two plain groups. A set left with no plain groups adds
// nothing, not even its name.
std::vector<MenuEntry> GroupCommands::addReferencesEntries()
{
    const bool enabled = canChangeSelectedReferences();
    std::vector<MenuEntry> entries{{.title = qLocalString("IDS_GROUP_CONTROLLER_CUSTOM"),
                                    .run = [this] { addReferencesToNewGroup(); },
                                    .enabled = enabled,
                                    .titleHasKey = true}};
    for (GroupSetInfo& set : m_groups.groupSets()) {
        std::erase_if(set.groups, [](const GroupInfo& group) { return group.kind != GroupKind::Plain; });
        if (!set.groups.empty())
            entries.insert(entries.end(), {{}, {.title = ToQString(set.name), .enabled = false}});
        for (const GroupInfo& group : set.groups) {
            // The group is captured by value because the entry outlives this loop. The selection
            // is fetched only when the entry is chosen.
            const auto add = [this, group] {
                m_groups.addToGroup(group, *m_library.GetSelectedRecordList());
            };
            entries.push_back({"   " + ToQString(group.name), add, enabled});
        }
    }
    // Still just the entry for a new group, so no set had a plain one; a disabled line says so.
    if (entries.size() == 1)
        entries.insert(entries.end(),
                       {{}, {.title = qLocalString("IDS_GROUPS_NO_USER_DEFINED"), .enabled = false}});
    return entries;
}

void GroupCommands::addReferencesToNewGroup()
{
    // Checked before the records are copied, so a refusal leaves nothing behind.
    if (!m_groups.user().isCreationAllowed())
        return;
    // A null result means there are no records to post, and no group is made. The empty set id
    // leaves the place to postGroup(), whatever row is focused.
    if (const auto records = m_groups.copyRecordsLocal(*m_library.GetSelectedRecordList()))
        m_groups.postGroup({}, records.get(), {});
}
