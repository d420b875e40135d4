#pragma once

#include "widgets/commands/Command.h"

// The manager's commands for a kind that has an editor; each kind gives its own titles.
inline constexpr Command kNewItem{"content.newItem", "New", "", "document-new"};
inline constexpr Command kEditItem{"content.editItem", "Edit", "", "document-edit"};
