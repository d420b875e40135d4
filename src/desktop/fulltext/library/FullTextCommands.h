/*
 * Gives the commands of find full text one definition each, which FullTextController ties to an
 * action and to the check that enables it.
 */
#pragma once

#include "widgets/commands/Command.h"

inline constexpr Command kFindFullText{"references.findFullText", "Find Full Te&xt", "", "fulltext-find"};
inline constexpr Command kCancelFindFullText{"references.cancelFindFullText", "&Cancel Find Full Text"};
inline constexpr Command kAuthenticate{"references.authenticate", "&Authenticate..."};
// On the searching group.
inline constexpr Command kPauseFindFullText{"groups.pauseFindFullText", "IDS_MENU_PAUSE_FFT"};
inline constexpr Command kResumeFindFullText{"groups.resumeFindFullText", "IDS_MENU_RESUME_FFT"};
