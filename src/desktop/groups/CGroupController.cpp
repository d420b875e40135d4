/*
 * Keeps the group sets, the selection and the display mode of a library window in step with its
 * database. Notifications from the database only set flags and start the idle task, whose update()
 * then rereads, relists and announces as the flags ask; commands such as renaming or deleting a
 * group do this at once. A row handed in may be out of date, so it is looked up again through
 * findRow(), setOf() or describe() before it is used. Once onClosing() has run, update() and
 * relistSet() do nothing.
 */
#include "desktop/groups/CGroupController.h"

#include "desktop/groups/GroupConfirmations.h"
#include "desktop/groups/rules/CGroupDependencyManager.h"
#include "desktop/groups/sets/CAutoGroupSet.h"
#include "desktop/groups/sets/CUnfiledGroupsSet.h"
#include "desktop/groups/sets/CUserGroupSet.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/TextPieces.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/progress/ProgressCallback.h"

using namespace OVServices;

namespace {

// The online mode is never the first: its results don't outlast the window. Nor is the integrated mode of a
// library that can't be changed, since its searches put what they find into the library.
DisplayMode initialMode(IDatabase& library)
{
    if (library.IsReadOnly())
        return DisplayMode::Local;
    // The preference decides when it is above 0; otherwise the mode stored in the library is asked
    // for, and text that is no number counts as 0. Whatever isn't the integrated mode's number,
    // Online's included, ends as Local.
    std::int64_t mode = Common::Preferences::nDisplayMode;
    if (std::string text; mode <= 0 && GetDatabaseExtension()->GetDatabaseProperty(
                                           library, DatabaseProperty::DisplayMode, text) == Status::Ok)
        mode = Common::ParseInteger(text).value_or(0);
    return mode == static_cast<int>(DisplayMode::Integrated) ? DisplayMode::Integrated : DisplayMode::Local;
}

} // namespace

// m_mode is worked out from m_activeDatabase, so the header must go on declaring the database
// before the mode: members are initialized in the order of their declaration.
CGroupController::CGroupController(ILibraryWindow& library)
    : CGeneralController(library),
      m_library(library),
      m_activeDatabase(library.getUserDatabase()),
      m_mode(initialMode(*m_activeDatabase))
{
    FailOnError(m_activeDatabase->GetGroups(m_userGroups));
    // The rules ask through updateSoon(), so their requests are gathered with the others and acted
    // on when idle, not in the middle of their own work.
    m_rules = std::make_unique<CGroupDependencyManager>(m_activeDatabase, [this] { updateSoon(false); });
    auto autoSet = std::make_unique<CAutoGroupSet>(*this);
    // m_sets takes over ownership on the next line; this plain pointer is good only as long as the
    // set stays registered there.
    m_autoSet = autoSet.get();
    m_sets.RegisterSet(std::move(autoSet));
    m_sets.RegisterSet(std::make_unique<CUnfiledGroupsSet>(*this));
    m_sets.buildSetList(*this);
    // Forces the first listing even if no set reports a change of its members.
    m_mustRelist = true;
    update();

    // Registered after the first update(), so that a notification finds the sets already listed.
    CDatabaseNotificationHelper::RegisterClient(m_activeDatabase.get(), this);
    connect(&library, &ILibraryWindow::shownRecordsChanged, this, &CGroupController::followShownList);
    Listen(&CGroupController::onRecordsAdded);
    messages().Listen<LibraryOpened>(
        this, [this](auto&) { messages().Send(ActiveGroupChanged{.group = currentGroup()}); });
    messages().Listen<LibraryClosing>(this, [this](auto&) { onClosing(); });
    messages().Listen<LibraryReadOnlyChanged>(this, [this](auto&) {
        // The same rule as in initialMode(): a library that can't be changed is shown in the local
        // mode only.
        if (m_library.IsReadOnly() && m_mode != DisplayMode::Local)
            changeMode(DisplayMode::Local);
    });
    // A window that starts in the local mode announces nothing.
    if (m_mode != DisplayMode::Local)
        messages().Send(DisplayModeChanged{.mode = m_mode, .database = m_activeDatabase});
}

// Defined here because the header only declares CGroupDependencyManager, and its unique_ptr needs
// the whole type to delete it.
CGroupController::~CGroupController() = default;

void CGroupController::RegisterSet(std::unique_ptr<CGroupSetController> set)
{
    // Copied before the move, after which `set` is null.
    const std::string id = set->GetSetId();
    m_sets.RegisterSet(std::move(set));
    // Features register theirs as a window opens, where listing all the sets again for each would cost as
    // much as the list itself.
    if (CGroupSetController* added = m_sets.find(id))
        relistSet(*added);
}

void CGroupController::relistSet(CGroupSetController& set)
{
    if (m_closing)
        return;
    // Reads this set alone and leaves m_mustRelist as it is, so a full listing already asked for
    // still takes place when idle.
    set.RefreshSet();
    emit rowsChanged();
    m_selection.follow();
    m_selection.redisplayIfChanged();
    announceStatus();
}

void CGroupController::onClosing()
{
    // Comes before m_closing is set: a rename ends in refreshAll(), and its update() does nothing
    // after that.
    emit commitPendingEdit();
    // The sets' order and folding only lay out the pane: what of them can't be stored as the library closes,
    // as from a library that has been moved, goes unsaid, as the window's own layout does.
    m_sets.saveSetList(false);
    // From here updateSoon() starts no idle task; StopIdling() below drops one that is already
    // waiting.
    m_closing = true;
    CDatabaseNotificationHelper::UnregisterClient(this);
    StopIdling();
}

// Keeping in step

void CGroupController::OnRecordsChanged(const RecordChanges& changes)
{
    // For the selection, damaged records are as good as deleted.
    m_selection.noteDeleted(changes.deleted);
    m_selection.noteDeleted(changes.damaged);
    // Changes that neither add nor take away records start no update here. The rows aren't listed
    // afresh for these either, unless a set asks for it in OnMembersChanged().
    if (!changes.created.empty() || !changes.deleted.empty() || !changes.damaged.empty())
        updateSoon(false);
}

void CGroupController::updateSoon(bool relist)
{
    // Adds to what was asked before: updateSoon(true) followed by updateSoon(false) still lists
    // the rows afresh.
    m_mustRelist |= relist;
    if (!m_closing)
        StartIdling();
}

bool CGroupController::OnIdleTask()
{
    // While the database is busy nothing is read and the flags keep what was asked. StopIdling()
    // isn't reached then, as update() is what calls it.
    if (!m_activeDatabase->IsBusy())
        update();
    return false;
}

void CGroupController::refreshAll()
{
    m_sets.rereadStoredSets(*this);
    m_mustRelist = true;
    update();
}

void CGroupController::update()
{
    // This run does the work of an idle task that may be waiting, also when a command called it
    // directly.
    StopIdling();
    if (m_closing)
        return;
    // The flag is cleared before the work, so a request that arrives during it is kept for another
    // update.
    if (std::exchange(m_mustReread, false))
        m_sets.rereadStoredSets(*this);
    // `|=` has no short circuit: each set hears of the change even when an earlier one has already
    // asked for a listing. One that answers true has them all listed.
    for (CGroupSetController* set : m_sets.all())
        m_mustRelist |= set->OnMembersChanged();
    if (std::exchange(m_mustRelist, false)) {
        for (CGroupSetController* set : m_sets.all())
            set->RefreshSet();
        emit rowsChanged();
        m_selection.follow();
    }
    // Also needed when no rows were listed, since the records of the displayed group may have
    // changed while its row stayed.
    m_selection.redisplayIfChanged();
    announceStatus();
}

void CGroupController::followShownList()
{
    if (!m_library.showingGroup())
        m_selection.forgetDisplayed(); // A change of the group is no reason to replace what is shown.
    if (std::exchange(m_currentShown, m_library.showingGroup()) != m_currentShown)
        emit currentChanged();
    announceStatus();
}

void CGroupController::announceStatus()
{
    // Done before anyone is told, so that whoever redraws on the signal or the message reads the
    // automatic set as this call leaves it.
    m_autoSet->synchronizeAllReferences();
    emit appearanceChanged();
    messages().Send(GroupStatusChanged{});
    CommandRouter::shared().invalidate();
}

// Rows

std::vector<CGroupSetController*> CGroupController::shownSets() const
{
    // A copy, so erasing from it takes nothing out of m_sets.
    std::vector<CGroupSetController*> shown = m_sets.all();
    std::erase_if(shown, [this](const CGroupSetController* set) { return !set->isShownIn(m_mode); });
    return shown;
}

std::optional<GroupRow> CGroupController::findRow(std::string_view id) const
{
    // When two sets contain the same id, the one that comes first in the list wins.
    for (const CGroupSetController* set : m_sets.all()) {
        if (set->contains(id))
            return set->describe(id);
    }
    return std::nullopt;
}

CGroupSetController* CGroupController::setOf(const GroupInfo& row) const
{
    // Asking the set for the id as well catches a group that was deleted or filed in another set
    // since `row` was taken.
    CGroupSetController* set = m_sets.find(row.setId);
    return set && set->contains(row.id) ? set : nullptr;
}

GroupRow CGroupController::describe(const GroupInfo& row) const
{
    const CGroupSetController* set = setOf(row);
    // Gives callers a row whose abilities they can test, as renameGroup() tests renamable, without
    // first asking whether it still exists.
    return set ? set->describe(row.id) : GroupRow::of({GroupKind::Action, row.id, row.setId});
}

void CGroupController::reverseOrder()
{
    m_descending = !m_descending;
    refreshAll();
}

void CGroupController::setCollapsed(std::string_view setId, bool collapsed)
{
    const CGroupSetController* set = m_sets.find(setId);
    // Asking for the state that the set already has neither saves nor signals anything. A set
    // without a heading would leave no row from which to expand it again.
    if (!set || !set->hasHeading() || m_sets.isCollapsed(setId) == collapsed)
        return;
    m_sets.setCollapsed(setId, collapsed);
    m_sets.saveSetList();
    // Collapsing hides the set's groups, so a current one hands over to the heading, whose id is
    // that of the set. With group "g" current in set "s", collapsing "s" makes row "s" current;
    // when "s" is current already, nothing changes.
    if (const GroupInfo current = currentGroup(); collapsed && current.setId == setId && current.id != setId)
        m_selection.replaceCurrent(set->describe(setId));
    emit rowsChanged();
}

bool CGroupController::isTrashActive() const
{
    // The group chosen last isn't what is shown while the list is no group's.
    return m_currentShown ? currentGroup().kind == GroupKind::Trash : m_library.showingTrashRecords();
}

bool CGroupController::isReadOnlyActive() const
{
    // Tells of the group chosen last, lit or not; onRecordsAdded() therefore tests m_currentShown
    // itself.
    return currentGroup().setId == kOnlineSearchSetId || currentGroup().kind == GroupKind::Conflicts;
}

std::wstring CGroupController::GetStatusMessage() const
{
    // With no group lit, the message sets the shown records against the whole library: 12 shown of
    // 340 passes 12, 340 and the plural form for 340.
    if (!m_currentShown) {
        const int count = m_activeDatabase->GetRecordCount();
        return wLocalString("ID_DATABASE_STATUS", countText(m_library.shownCount()), countText(count),
                            getPluralStr(count));
    }
    const CGroupSetController* set = setOf(currentGroup());
    return set ? set->GetStatusMessage(currentGroup().id) : std::wstring();
}

GroupInfo CGroupController::focusGroup() const
{
    // An open context menu goes before the current group, so commands act on the row it was opened
    // for.
    if (m_contextRow)
        return *m_contextRow;
    // The row that was chosen last isn't lit while the window shows a list that is no group's.
    return m_currentShown ? currentGroup() : GroupInfo{.kind = GroupKind::Action, .id = {}};
}

bool CGroupController::selectGroup(std::string_view id)
{
    const auto row = findRow(id);
    return row && m_selection.Click(*row);
}

// Names

bool CGroupController::isEditingAllowed() const
{
    return m_paneOpen && !m_library.IsReadOnly();
}

void CGroupController::setPaneOpen(bool open)
{
    // Comes before m_paneOpen changes, since isEditingAllowed() is false once the pane is closed.
    emit commitPendingEdit();
    m_paneOpen = open;
    CommandRouter::shared().invalidate();
}

bool CGroupController::renameGroup(const GroupInfo& row, std::wstring name)
{
    const GroupRow now = describe(row);
    name = UserGroups::ValidName(std::move(name));
    // The new name is compared after ValidName(), with the name the row has now. Nothing is stored
    // when they agree, and that counts as success.
    if (name.empty() || name == now.name)
        return true;
    // A row that has gone isn't renamable, so setOf() is reached only for one that a set still
    // contains.
    if (!now.renamable || !setOf(row)->RenameGroup(row.id, name))
        return false;
    refreshAll();
    return true;
}

void CGroupController::sendEditName(const GroupInfo& row)
{
    if (!isEditingAllowed() || !describe(row).renamable)
        return;
    // Only the current row is edited. A row that is current already isn't clicked again, and a
    // click that fails calls the edit off.
    if (row.id != currentGroup().id && !m_selection.Click(row))
        return;
    emit nameEditRequested(row);
}

// Records

ILibraryGroups::RecordList CGroupController::recordsOf(std::string_view id) const
{
    // A row fresh from findRow() has a set that contains it, so setOf() is used without a test for
    // null, here and in the methods below. This relies on describe() returning the id and set it
    // was asked for.
    const auto row = findRow(id);
    return row ? setOf(*row)->GetRecords(id) : nullptr;
}

std::optional<int> CGroupController::countOf(std::string_view id) const
{
    const auto row = findRow(id);
    // No value can mean that the row doesn't exist or that its set gives no count.
    return row ? setOf(*row)->GetCount(id) : std::nullopt;
}

bool CGroupController::onRecordsAdded(const RecordsAdded& message)
{
    // Not into the group chosen last while the list is no group's: its row isn't lit.
    return message.records && m_currentShown && !isTrashActive() && !isReadOnlyActive() &&
           addToGroup(currentGroup(), *message.records);
}

bool CGroupController::addToGroup(const GroupInfo& row, const IRecordList& records)
{
    // Online results live in the temporary library, so a plain group gets copies made in the
    // user's; groups of other kinds get the records as they are.
    const bool copies = m_mode == DisplayMode::Online && row.kind == GroupKind::Plain;
    const RecordList joining = copies ? copyRecordsLocal(records) : records.Copy();
    CGroupSetController* set = setOf(row);
    // `joining` is null when the copying failed, and then the set isn't asked at all.
    const bool accepted = joining && set && set->AcceptRecords(row.id, *joining);
    // Runs at once, accepted or not, so that the pane doesn't wait for an idle moment.
    update();
    return accepted;
}

ILibraryGroups::RecordList CGroupController::copyRecordsLocal(const IRecordList& records) const
{
    const auto library = m_library.getUserDatabase();
    RecordList copies = records.Copy();
    // The first record speaks for the whole list, so a list must come from a single database. The
    // test for an empty list has to come first, as there is no record 0 to ask then.
    if (records.GetCount() == 0 || records.GetRecordID(0).database == library->GetKey())
        return copies;
    // On failure the result is null and not the records passed in, so that a caller can't file the
    // online originals by mistake.
    return ReportOnError(library->CopyRecords(records, Quillmark::CreateProgressCallback().get(), copies))
               ? copies
               : nullptr;
}

bool CGroupController::deleteFromOneGroup(const GroupInfo& row, const IRecordList& records)
{
    CGroupSetController* set = setOf(row);
    const bool removed = set && set->RemoveRecords(row.id, records);
    update();
    return removed;
}

void CGroupController::deleteReferences()
{
    // isTrashActive() also covers a list of trashed records that is no group's. `all = false`
    // keeps the deletion from taking in the whole Trash.
    if (isTrashActive())
        messages().Send(EmptyTrash{.all = false});
    else
        messages().Send(AddToTrash{.records = m_library.GetSelectedRecordList()});
    update();
}

void CGroupController::removeReferencesFromGroup()
{
    if (!m_currentShown)
        return;
    // The row and the records are taken before the question is asked, so what is removed is what
    // the user confirmed, even if the selection changes meanwhile.
    const GroupInfo row = currentGroup();
    const RecordList selected = m_library.GetSelectedRecordList();
    if (ConfirmRemoveReferences(m_library, row, selected->GetCount()))
        deleteFromOneGroup(row, *selected);
}

void CGroupController::deleteKeyPressed()
{
    if (m_library.IsReadOnly() || m_library.selectedCount() == 0)
        return;
    // In a group that can release records the key only takes them out of it. In other groups, and
    // when none is lit, they go the way of deleteReferences().
    if (m_currentShown && describe(currentGroup()).releasesRecords)
        removeReferencesFromGroup();
    else
        deleteReferences();
}

// Automatic groups

bool CGroupController::postAutoGroup(GroupKind kind, const IRecordList& records)
{
    const std::string id = m_autoSet->postAutoGroup(kind, NameOfKind(kind), records);
    // Conflicts are posted without being shown: showPosted() is passed over, and the pane isn't
    // moved to the new group.
    if (kind != GroupKind::Conflicts)
        return showPosted(id);
    // An automatic group is a row of that set alone. A library that isn't synced posts an empty one as
    // it opens.
    relistSet(*m_autoSet);
    return !id.empty();
}

bool CGroupController::postAutoGroup(const std::wstring& name, const IRecordList& records,
                                     std::string_view fileType)
{
    const std::wstring valid = UserGroups::NameOrDefault(name, GroupType::Automatic);
    return showPosted(m_autoSet->postAutoGroup(GroupKind::Automatic, valid, records, fileType));
}

bool CGroupController::showPosted(const std::string& id)
{
    // An empty id means that no group was made.
    if (id.empty())
        return false;
    m_selection.forgetDisplayed(); // The group may be the selected one, and is to be shown only once.
    refreshAll();
    // A group whose set this mode doesn't show can't be selected. The current group is then sent
    // for display again, since forgetDisplayed() has dropped the note of what was shown.
    if (const auto row = findRow(id); row && setOf(*row)->isShownIn(m_mode))
        m_selection.showOneGroup(*row);
    else
        m_selection.sendDisplayCurrentGroup();
    // True because the group exists, even if it couldn't be shown.
    return true;
}

bool CGroupController::deleteAutoGroup(const std::wstring& name)
{
    // Ends with the first deletable group of that name. Going on would be wrong, as deleteGroup()
    // lists the sets afresh while this loop runs over their items.
    for (const std::string& id : m_autoSet->items()) {
        if (const GroupRow row = m_autoSet->describe(id); row.deletable && row.name == name)
            return deleteGroup(row.id);
    }
    return false;
}

void CGroupController::updateSyncStatus(SyncState state)
{
    m_autoSet->updateSyncStatus(state);
    relistSet(*m_autoSet);
}

// The user's groups and sets

std::string CGroupController::postGroup(const std::wstring& name, const IRecordList* records,
                                        std::string_view setId)
{
    // When no group could be made the id is empty: showPosted() then leaves everything as it is,
    // and the caller gets the empty id as the sign of failure. The same holds for the two methods
    // below.
    const std::string id = m_user.postGroupToSet(setId, name, records);
    showPosted(id);
    return id;
}

std::string CGroupController::postSmartGroup(const std::wstring& name, const SearchSpec& search,
                                             std::string_view setId)
{
    const std::string id = m_user.postSmartGroupToSet(setId, name, search);
    showPosted(id);
    return id;
}

std::string CGroupController::postCombinedGroup(const std::wstring& name,
                                                const Common::CSetSearchQuery& query, std::string_view setId)
{
    const std::string id = m_user.postSetSearchGroupToSet(setId, name, query);
    showPosted(id);
    return id;
}

bool CGroupController::changeSmartGroup(std::string_view id, const std::wstring& name,
                                        const SearchSpec& search)
{
    return m_user.setSearch(id, name, search);
}

bool CGroupController::changeCombinedGroup(std::string_view id, const std::wstring& name,
                                           const Common::CSetSearchQuery& query)
{
    return m_user.setSearch(id, name, query);
}

bool CGroupController::deleteGroup(std::string_view id)
{
    const auto row = findRow(id);
    const bool deleted = row && row->deletable && setOf(*row)->RemoveGroup(row->id);
    // Also runs when nothing was deleted, so that a row which has meanwhile gone leaves the pane.
    refreshAll();
    return deleted;
}

std::vector<GroupSetInfo> CGroupController::groupSets() const
{
    std::vector<GroupSetInfo> infos;
    for (const CGroupSetController* set : m_sets.all()) {
        const std::string& setId = set->GetSetId();
        const bool isUserSet = m_sets.findUserSet(setId);
        // Of the sets that aren't the user's, only the unfiled groups are reported, and only while
        // there are some. Two user sets and no unfiled groups give two entries.
        if (!isUserSet && (setId != kUnfiledGroupsSetId || set->items().empty()))
            continue;
        // The reference stays valid because nothing is added to `infos` while the groups are
        // filled in.
        GroupSetInfo& info = infos.emplace_back(setId, set->describe(setId).name, isUserSet);
        for (const std::string& id : set->items())
            info.groups.push_back(set->describe(id));
    }
    return infos;
}

std::string CGroupController::createGroupSet(const std::wstring& name, int position)
{
    return m_user.addSet(name, position);
}

bool CGroupController::renameGroupSet(std::string_view setId, const std::wstring& name)
{
    const CUserGroupSet* set = m_sets.findUserSet(setId);
    // Renames the set through its heading row, so the name rules of renameGroup() apply to sets
    // too.
    return set && renameGroup(set->describe(setId), name);
}

bool CGroupController::fileGroup(std::string_view groupId, std::string_view setId)
{
    return m_user.performGroupDrop(groupId, setId);
}

// Display modes

bool CGroupController::changeMode(DisplayMode mode)
{
    if (mode == m_mode)
        return true;
    // Listeners are asked before anything has changed, so a refusal needs nothing undone.
    DisplayModeMayChange question{.mode = mode};
    messages().Send(question);
    if (question.refused)
        return false;
    // The local and integrated modes use the user's library. For the online mode the pointer
    // starts null, and the first set that offers a database decides; the sets after it aren't
    // asked.
    CBasePtr<IDatabase> database = mode == DisplayMode::Online ? nullptr : m_library.getUserDatabase();
    for (CGroupSetController* set : m_sets.all()) {
        if (!database)
            database = set->getAlternateDatabase(mode);
    }
    if (!database)
        return false;

    // Past the last way to fail, but before the switch, so that a name being typed is taken while
    // the old mode and database still hold.
    emit commitPendingEdit();
    // Worked out before m_activeDatabase is replaced. Going from local to integrated gives false,
    // as both use the user's library; going from local to online gives true when a set supplied a
    // temporary one.
    const bool changesDatabase = database != m_activeDatabase;
    const DisplayMode oldMode = std::exchange(m_mode, mode);
    m_activeDatabase = database;
    // Online is stored as Local, so that no later window tries to start with results that are
    // gone.
    Common::Preferences::nDisplayMode =
        static_cast<int>(mode == DisplayMode::Online ? DisplayMode::Local : mode);
    // Everything is unregistered first, which drops a temporary library that is being left and
    // avoids registering twice. The user's library is heard in each mode, the temporary one
    // besides it only online.
    CDatabaseNotificationHelper::UnregisterClient(this);
    CDatabaseNotificationHelper::RegisterClient(m_library.getUserDatabase().get(), this);
    if (mode == DisplayMode::Online)
        CDatabaseNotificationHelper::RegisterClient(database.get(), this);

    // Done here and not through update(), which would call follow() on the selection before the
    // listeners have heard of the new mode.
    for (CGroupSetController* set : m_sets.all())
        set->RefreshSet();
    emit rowsChanged();
    // Sent once the mode, database and rows are in place, so a listener that asks finds the new
    // state, and before followMode() deals with the selection.
    messages().Send(DisplayModeChanged{.mode = mode, .oldMode = oldMode, .database = database});
    m_selection.followMode(changesDatabase);
    announceStatus();
    return true;
}
