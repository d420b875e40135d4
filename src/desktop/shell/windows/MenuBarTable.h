#pragma once

#include "widgets/commands/CommandActions.h"

// The menu bar of every window, by command id. Titles, shortcuts and icons are declared with each command
// in its feature's folder; an id that nobody has registered is left out.
const MenuTable& MenuBarTable();
