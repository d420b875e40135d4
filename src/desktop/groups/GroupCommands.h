#pragma once

#include "desktop/groups/sets/GroupRow.h"
#include "desktop/shell/controllers/CGeneralController.h"
#include "widgets/commands/CommandTarget.h"

class CGroupController;
class IGroupEditors;

// The Groups menu, the pane's context menus, and the commands on references that depend on the selected
// group. A command on a row applies to the controller's focusGroup().
class GroupCommands : public Controller::CGeneralController {
public:
    // Those that open an editor exist only when some feature offers IGroupEditors.
    static void registerCommands();

    explicit GroupCommands(CGroupController& controller);

private:
    void handle(const Command& command, void (GroupCommands::*run)(), CommandTarget::IsEnabled isEnabled);
    void handleReferenceCommands();
    void handleGroupCommands();
    void handleSetCommands();
    void handleSettings();

    GroupRow focusRow() const;
    // Empty unless the row is in a user set.
    std::string focusUserSet() const;
    bool isOnline() const;
    bool canEmptyTrash() const;
    bool canCreateGroup() const;
    bool canChangeRows() const;
    bool canChangeSelectedReferences() const;

    void createGroup();
    void createSmartGroup();
    void createFromGroups();
    void renameGroup();
    void editGroup();
    void deleteGroup();
    void createSet();
    void renameSet();
    void deleteSet();
    std::vector<MenuEntry> addReferencesEntries();
    void addReferencesToNewGroup();

    CGroupController& m_groups;
    ILibraryWindow& m_library;
    IGroupEditors* m_editors;
};
