#pragma once

#include "widgets/commands/Command.h"

// For every window that edits something which is saved.
inline constexpr Command kSave{"file.save", "&Save", "Ctrl+S", "document-save"};
inline constexpr Command kSaveAs{"file.saveAs", "Save &As...", "Ctrl+Shift+S", "document-save-as"};
inline constexpr Command kSaveACopy{"file.saveACopy", "Save a Cop&y...", "", "document-save-as"};
inline constexpr Command kRevert{"file.revert", "Re&vert", "", "document-revert"};
inline constexpr Command kPageSetup{"file.pageSetup", "Page Set&up...", "", "document-print-frame"};
