/*
 * Defines command constants for work on a library's references, and declares the functions that
 * register them and attach their handlers to a window.
 */
#pragma once

#include "widgets/commands/Command.h"

class ILibraryWindow;
class QMLibraryView;

// What the library window does with its selected references.
inline constexpr Command kCopyFormatted{"edit.copyFormatted", "Copy &Formatted", "Ctrl+K", "copy-formatted"};
inline constexpr Command kExport{"file.export", "&Export...", "", "document-export"};
// A submenu has no single action: RecordTransfer supplies its entries through handleSubmenu.
inline constexpr Command kCopyReferencesTo{"references.copyTo", "Cop&y References To", "", "",
                                           Command::Kind::Submenu};
inline constexpr Command kEmailReference{"references.email", "E-&mail Reference", "", "mail-send"};
inline constexpr Command kFindMissingLinks{"tools.findMissingLinks", "Find &Missing Links"};

void RegisterActionCommands();
// They become the library's children.
void CreateActionControllers(ILibraryWindow& library, QMLibraryView& table);
