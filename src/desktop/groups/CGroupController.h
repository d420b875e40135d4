#pragma once

#include "desktop/groups/GroupSelection.h"
#include "desktop/groups/UserGroups.h"
#include "desktop/groups/sets/CGroupSetWrangler.h"
#include "desktop/shell/controllers/CGeneralController.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/idle/CIdleTask.h"
#include "gateway/DatabaseNotifications.h"

class CAutoGroupSet;
class CGroupDependencyManager;
struct RecordsAdded;

// The groups of one library window. It owns the sets, the selection and the rules, and keeps them in step
// with the engine: what it hears there is gathered, and acted on at the next idle moment.
//
// Features that only use groups know it as ILibraryGroups. One with a set of its own finds it under this
// name:
//
//     library.providers().find<CGroupController>()->RegisterSet(std::make_unique<MySet>(controller));
class CGroupController : public Controller::CGeneralController,
                         public ILibraryGroups,
                         private CIdleTask,
                         private CDatabaseNotificationClient {
    Q_OBJECT

public:
    explicit CGroupController(ILibraryWindow& library);
    ~CGroupController() override;

    void RegisterSet(std::unique_ptr<CGroupSetController> set);

    ILibraryWindow& library() const { return m_library; }
    // The temporary library in the online mode, else the user's.
    const CBasePtr<OVServices::IDatabase>& activeDatabase() const { return m_activeDatabase; }
    const CBasePtr<OVServices::IGroups>& userGroups() const { return m_userGroups; }
    CGroupSetWrangler& sets() { return m_sets; }
    CAutoGroupSet& autoSet() const { return *m_autoSet; }
    CGroupDependencyManager& rules() const { return *m_rules; }
    GroupSelection& selection() { return m_selection; }
    UserGroups& user() { return m_user; }

    std::vector<CGroupSetController*> shownSets() const;
    // The first row with that id, also in a set that this mode doesn't show.
    std::optional<GroupRow> findRow(std::string_view id) const;
    // The row as it is now; of the kind Action, with no abilities, when it has gone.
    GroupRow describe(const GroupInfo& row) const;
    // Null when the row has gone.
    CGroupSetController* setOf(const GroupInfo& row) const;

    bool isDescending() const { return m_descending; }
    void reverseOrder();
    void setCollapsed(std::string_view setId, bool collapsed);

    // In the online mode, the user's groups get copies of the records.
    bool addToGroup(const GroupInfo& row, const OVServices::IRecordList& records);
    // The records themselves if they are the user's, else copies of them in the user's library; null on
    // failure.
    RecordList copyRecordsLocal(const OVServices::IRecordList& records) const;
    bool deleteFromOneGroup(const GroupInfo& row, const OVServices::IRecordList& records);
    // Moves the selected references to the Trash, or deletes them there.
    void deleteReferences();
    // Asks first.
    void removeReferencesFromGroup();

    bool isEditingAllowed() const;
    // Spaces alone are no name, and leave the old one.
    bool renameGroup(const GroupInfo& row, std::wstring name);
    // Selects the row and lets the user type its name.
    void sendEditName(const GroupInfo& row);

    // For the pane: how to learn whether it has the keyboard, and the row whose context menu is open.
    void setFocusProbe(std::function<bool()> hasFocus) { m_hasFocus = std::move(hasFocus); }
    void setContextRow(std::optional<GroupInfo> row) { m_contextRow = std::move(row); }

    GroupInfo currentGroup() const override { return m_selection.current(); }
    bool isTrashActive() const override;
    // False while the window shows records of another's choice, as Show Selected References': the pane then
    // selects no row.
    bool isCurrentShown() const { return m_currentShown; }
    bool isReadOnlyActive() const override;
    std::wstring GetStatusMessage() const override;
    GroupInfo focusGroup() const override;
    bool paneHasFocus() const override { return m_contextRow || (m_hasFocus && m_hasFocus()); }
    bool selectGroup(std::string_view id) override;
    void displayCurrentGroup() override { m_selection.sendDisplayCurrentGroup(); }
    void deleteKeyPressed() override;
    void setPaneOpen(bool open) override;

    RecordList recordsOf(std::string_view id) const override;
    std::optional<int> countOf(std::string_view id) const override;

    bool postAutoGroup(GroupKind kind, const OVServices::IRecordList& records) override;
    bool postAutoGroup(const std::wstring& name, const OVServices::IRecordList& records,
                       std::string_view fileType) override;
    bool deleteAutoGroup(const std::wstring& name) override;

    std::string postGroup(const std::wstring& name, const OVServices::IRecordList* records,
                          std::string_view setId) override;
    std::string postSmartGroup(const std::wstring& name, const Common::SearchSpec& search,
                               std::string_view setId) override;
    std::string postCombinedGroup(const std::wstring& name, const Common::CSetSearchQuery& query,
                                  std::string_view setId) override;
    bool changeSmartGroup(std::string_view id, const std::wstring& name,
                          const Common::SearchSpec& search) override;
    bool changeCombinedGroup(std::string_view id, const std::wstring& name,
                             const Common::CSetSearchQuery& query) override;
    bool deleteGroup(std::string_view id) override;

    std::vector<GroupSetInfo> groupSets() const override;
    std::string createGroupSet(const std::wstring& name, int position) override;
    bool renameGroupSet(std::string_view setId, const std::wstring& name) override;
    bool removeGroupSet(std::string_view setId) override { return m_user.deleteSet(setId); }
    bool fileGroup(std::string_view groupId, std::string_view setId) override;
    void refreshAll() override;

    DisplayMode getMode() const override { return m_mode; }
    bool changeMode(DisplayMode mode) override;
    void updateSyncStatus(SyncState state) override;

signals:
    // Rows have come, gone or moved, or a set has been collapsed or expanded.
    void rowsChanged();
    // Only names, icons or counts have.
    void appearanceChanged();
    void currentChanged();
    void nameEditRequested(const GroupInfo& row);
    // A name that is being typed is to be taken now.
    void commitPendingEdit();

private:
    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;
    void OnGroupChanged(std::string_view) override { updateSoon(true); }
    void OnGroupDeleted(std::string_view) override { updateSoon(true); }
    // Another may have filed groups, as a sync files those it brings.
    void OnGroupSetsChanged() override
    {
        m_mustReread = true;
        updateSoon(true);
    }
    bool OnIdleTask() override;
    bool IsPriority() const override { return true; }

    // Whether they joined the group.
    bool onRecordsAdded(const RecordsAdded& message);
    void onClosing();
    void updateSoon(bool relist);
    void update();
    // Lists the rows of one set afresh, where the others' are as they were.
    void relistSet(CGroupSetController& set);
    void followShownList();
    void announceStatus();
    bool showPosted(const std::string& id);

    ILibraryWindow& m_library;
    CBasePtr<OVServices::IDatabase> m_activeDatabase;
    CBasePtr<OVServices::IGroups> m_userGroups;
    DisplayMode m_mode = DisplayMode::Local;
    CGroupSetWrangler m_sets;
    CAutoGroupSet* m_autoSet = nullptr;
    std::unique_ptr<CGroupDependencyManager> m_rules; // Its tasks use the automatic set's settings.
    GroupSelection m_selection{*this};
    UserGroups m_user{*this};

    std::function<bool()> m_hasFocus;
    std::optional<GroupInfo> m_contextRow;
    bool m_descending = false;
    bool m_paneOpen = true;
    bool m_mustRelist = false;
    bool m_mustReread = false; // The stored sets.
    bool m_closing = false;
    bool m_currentShown = true;
};
