/*
 * Declares the commands that ToolsFeature registers once and then handles for each library window.
 * As inline constants each is a single object in the program, so the address given to the registry
 * is the same everywhere.
 */
#pragma once

#include "widgets/commands/Command.h"

inline constexpr Command kChangeText{"edit.changeText", "Chan&ge Text...", "Ctrl+Alt+R", "change-text"};
inline constexpr Command kChangeAndMoveFields{"tools.changeAndMoveFields", "C&hange/Move/Copy Fields..."};
inline constexpr Command kFindDuplicates{"references.findDuplicates", "Find Du&plicates"};
inline constexpr Command kFindUpdates{"references.findUpdates", "F&ind Reference Updates...", "",
                                      "cloud-download"};
inline constexpr Command kRecordSummary{"references.recordSummary", "Rec&ord Summary..."};
inline constexpr Command kLibrarySummary{"tools.librarySummary", "Library S&ummary..."};
