#pragma once

#include "widgets/commands/Command.h"

// Commands that the library window shares with other windows that show a list.
inline constexpr Command kShowAll{"references.showAll", "Sho&w All References", "Ctrl+Shift+M"};
inline constexpr Command kShowSelected{"references.showSelected", "Show &Selected References"};
inline constexpr Command kHideSelected{"references.hideSelected", "&Hide Selected References"};
inline constexpr Command kQuickSearch{"tools.quickSearch", "&Quick Search", "Ctrl+Alt+F", "edit-find"};
inline constexpr Command kPrint{"file.print", "&Print...", "Ctrl+P", "document-print"};
