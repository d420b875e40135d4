#pragma once

#include "desktop/shell/groups/GroupInfo.h"
#include "desktop/shell/library/ILibraryWindow.h"

#include <optional>

namespace Common {
class CSetSearchQuery;
struct SearchSpec;
} // namespace Common

// A library's groups, as its window and the other features use them:
//
//     library.providers().find<ILibraryGroups>()->postAutoGroup(GroupKind::SearchResults, *found);
//
// It is there once the groups feature has attached. What fails here has been reported to the user. The groups
// follow the engine's notifications by themselves, and redisplay the current group when its members change.
//
// The groups feature handles "references.showAll", "references.delete", "references.emptyTrash" and the
// Groups menu, less "groups.showHide" (the window's) and "groups.share", "groups.createCitationReport" and
// "groups.venuefit": whoever owns one of those three runs it on focusGroup(), and it appears in the pane's
// menus.
class ILibraryGroups {
public:
    using RecordList = CBasePtr<OVServices::IRecordList>;
    enum class SyncState { NotConfigured, InOrder, Failed };

    // The selected row.

    virtual GroupInfo currentGroup() const = 0;
    // Whether the list shows the Trash, and the commands on references act there: as the selected group, or
    // in a list of another's choice, as Show Selected References' or a script's, whose records are the
    // Trash's. A list of library references shown after the Trash was chosen is no Trash.
    virtual bool isTrashActive() const = 0;
    // Whether nothing may be pasted or dropped into the list: online results and sync conflicts.
    virtual bool isReadOnlyActive() const = 0;
    // "Showing 3 of 3 references in the group (All References: 20)". Ask again after GroupStatusChanged.
    virtual std::wstring GetStatusMessage() const = 0;
    // The row that a command applies to: the one whose context menu is open, else the selected one. While the
    // window shows a list that is no group's, as Show Selected References', the pane selects none, and this
    // is an Action row without an id, which no command applies to.
    virtual GroupInfo focusGroup() const = 0;
    virtual bool paneHasFocus() const = 0;

    // As a click on the group or heading would. False when there is none, or the user stays where they are.
    virtual bool selectGroup(std::string_view id) = 0;
    // Shows all of the current group again, as after a quick search.
    virtual void displayCurrentGroup() = 0;
    // For the Delete key in the reference list: takes the selected references out of a plain group, or else
    // moves them to the Trash, or deletes them there.
    virtual void deleteKeyPressed() = 0;
    // Names can be edited only while the pane is open.
    virtual void setPaneOpen(bool open) = 0;

    // Records.

    // The caller's own list of the records of a group or a whole set; null when there is no such row.
    virtual RecordList recordsOf(std::string_view id) const = 0;
    // The number that the row's badge shows; none for a row without records, or that has gone.
    virtual std::optional<int> countOf(std::string_view id) const = 0;

    // Automatic groups. Posting replaces the members of one that exists, and selects and shows it.

    // From SearchResults to Conflicts, each of which has its name and icon. Conflicts is not selected.
    virtual bool postAutoGroup(GroupKind kind, const OVServices::IRecordList& records) = 0;
    // With a file's extension, it gets that kind of file's icon and stands below All References.
    virtual bool postAutoGroup(const std::wstring& name, const OVServices::IRecordList& records,
                               std::string_view fileType = {}) = 0;
    virtual bool deleteAutoGroup(const std::wstring& name) = 0;

    // The user's groups. A new one is selected, and its id is the answer: empty on failure. Without a set it
    // goes into the user set nearest to the selection.

    virtual std::string postGroup(const std::wstring& name, const OVServices::IRecordList* records,
                                  std::string_view setId = {}) = 0;
    virtual std::string postSmartGroup(const std::wstring& name, const Common::SearchSpec& search,
                                       std::string_view setId = {}) = 0;
    virtual std::string postCombinedGroup(const std::wstring& name, const Common::CSetSearchQuery& query,
                                          std::string_view setId = {}) = 0;
    virtual bool changeSmartGroup(std::string_view id, const std::wstring& name,
                                  const Common::SearchSpec& search) = 0;
    virtual bool changeCombinedGroup(std::string_view id, const std::wstring& name,
                                     const Common::CSetSearchQuery& query) = 0;
    // Without asking.
    virtual bool deleteGroup(std::string_view id) = 0;

    // The user's group sets.

    // In the pane's order, whatever the display mode: the unfiled groups first, if there are any.
    virtual std::vector<GroupSetInfo> groupSets() const = 0;
    // `position` counts the sets after the two fixed ones; -1 is the end. Answers the id, empty on failure.
    virtual std::string createGroupSet(const std::wstring& name, int position = -1) = 0;
    virtual bool renameGroupSet(std::string_view setId, const std::wstring& name) = 0;
    // Its groups stay, unfiled.
    virtual bool removeGroupSet(std::string_view setId) = 0;
    // Files a group of the library in that set, wherever it was before.
    virtual bool fileGroup(std::string_view groupId, std::string_view setId) = 0;
    // Lists every set afresh, for a caller that has made groups through the engine.
    virtual void refreshAll() = 0;

    // The window as a whole.

    virtual DisplayMode getMode() const = 0;
    // Announced with DisplayModeChanged. The online mode needs a set that supplies its database.
    virtual bool changeMode(DisplayMode mode) = 0;
    // The pane has no row for sync until this has been called.
    virtual void updateSyncStatus(SyncState state) = 0;

protected:
    ~ILibraryGroups() = default;
};
