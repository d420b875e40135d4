/*
 * Holds the constant description of each command, its identifier and text and for some a shortcut,
 * an icon and a kind, for the code that registers it and the code that handles it.
 */
#pragma once

#include "widgets/commands/Command.h"

// The commands of the library window alone. Those that it shares are in desktop/shell.

inline constexpr Command kEditReferences{"references.edit", "&Edit References", "Ctrl+E", "document-edit"};
// Being inline, each constant is one object with one address in the whole program. The registry is
// handed these addresses, and LibraryTrash handles this very object.
inline constexpr Command kRestoreFromTrash{"references.restore", "IDS_MENU_RESTORE_TRASH", "", "edit-undo"};
inline constexpr Command kSortLibrary{"tools.sortLibrary", "Sort Li&brary...", "", "view-sort"};

inline constexpr Command kShowHideGroups{"groups.showHide", "Hide Gr&oups", "F9"};
inline constexpr Command kShowHideSearch{"window.showHideSearch", "Show &Search"};
inline constexpr Command kShowHidePreview{"window.showHidePreview", "Hide &Reference Panel", "F11"};
inline constexpr Command kShowPreview{"window.showPreview", "Show &Preview", "Ctrl+Shift+P"};
// The kind comes last, so the empty shortcut has to be written out to reach it.
inline constexpr Command kLayout{"window.layout", "&Layout", "", "library-layout", Command::Kind::Submenu};

inline constexpr Command kLocalMode{"window.localMode", "ID_MODE_CHANGE_LOCAL", "", "folder",
                                    Command::Kind::Toggle};
inline constexpr Command kOnlineMode{"window.onlineMode", "ID_MODE_CHANGE_REMOTE", "", "globe",
                                     Command::Kind::Toggle};
inline constexpr Command kIntegratedMode{"window.integratedMode", "ID_MODE_CHANGE_INTEGRATED", "",
                                         "folder-network", Command::Kind::Toggle};
