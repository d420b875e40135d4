/*
 * Constant descriptions of the commands on references, groups and group sets, which GroupCommands
 * ties to functions that run them and decide when they are enabled.
 */
#pragma once

#include "widgets/commands/Command.h"

// This title serves outside the Trash; while the Trash is active, GroupCommands puts another in
// its place.
inline constexpr Command kDeleteReferences{"references.delete", "IDS_MENU_DELETE_REFERENCES", "Ctrl+D",
                                           "edit-delete"};
inline constexpr Command kEmptyTrash{"references.emptyTrash", "IDS_MENU_EMPTY_TRASH"};

inline constexpr Command kCreateGroup{"groups.create", "IDS_MENU_CREATE_GROUP", "", "folder-new"};
inline constexpr Command kCreateSmartGroup{"groups.createSmart", "IDS_MENU_CREATE_SMART_GROUP"};
inline constexpr Command kCreateFromGroups{"groups.createFromGroups", "IDS_MENU_CREATE_FROM_GROUPS"};
inline constexpr Command kRenameGroup{"groups.rename", "IDS_MENU_RENAME_GROUP"};
inline constexpr Command kEditGroup{"groups.edit", "IDS_MENU_EDIT_GROUP"};
inline constexpr Command kDeleteGroup{"groups.delete", "IDS_MENU_DELETE_GROUP"};
// A submenu has no action of its own: GroupCommands::addReferencesEntries() builds its entries
// from the library's plain groups, so they can't be listed here.
inline constexpr Command kAddReferencesTo{"groups.addReferencesTo", "A&dd References To", "", "",
                                          Command::Kind::Submenu};
inline constexpr Command kRemoveFromGroup{"groups.removeReferences", "IDS_MENU_REMOVE_FROM_GROUP"};

inline constexpr Command kCreateGroupSet{"groups.createSet", "IDS_MENU_CREATE_GROUPSET"};
inline constexpr Command kRenameGroupSet{"groups.renameSet", "IDS_MENU_RENAME_GROUPSET"};
inline constexpr Command kDeleteGroupSet{"groups.deleteSet", "IDS_MENU_DELETE_GROUPSET"};

// The title fits the state in which smart groups are left out. Once the setting includes them,
// GroupCommands shows the opposite title, so this one needs no check mark, unlike the ranges
// below.
inline constexpr Command kToggleSmartGroupsInUnfiled{"groups.unfiledSmartGroups",
                                                     "IDS_MENU_INCLUDE_SMART_GROUPS"};
// One for each of AutoGroupSettings::kRangesInDays.
inline constexpr Command kRecentlyAddedRanges[] = {
    {"groups.recent1", "IDS_MENU_RECENTLY_ADDED_01_DAY", "", "", Command::Kind::Toggle},
    {"groups.recent7", "IDS_MENU_RECENTLY_ADDED_07_DAY", "", "", Command::Kind::Toggle},
    {"groups.recent14", "IDS_MENU_RECENTLY_ADDED_14_DAY", "", "", Command::Kind::Toggle},
    {"groups.recent30", "IDS_MENU_RECENTLY_ADDED_30_DAY", "", "", Command::Kind::Toggle},
};
