/*
 * Defines the online commands as inline constants, so that all files share one object for each and
 * can pass it by address.
 */
#pragma once

#include "widgets/commands/Command.h"

inline constexpr Command kOnlineSearch{"tools.onlineSearch", "&Online Search...", "", "globe"};
inline constexpr Command kCopyToLocalLibrary{"references.copyToLocalLibrary", "Copy to Local Li&brary", "",
                                             "edit-copy"};
inline constexpr Command kConnectionStatus{"window.connectionStatus", "Show &Connection Status"};
