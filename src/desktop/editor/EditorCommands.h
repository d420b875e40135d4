/*
 * Constants for the editors' navigation and spelling commands, each with an id and a menu title,
 * some with a shortcut and an icon name.
 */
#pragma once

#include "widgets/commands/Command.h"

// The editors' own commands. Those that the library window handles too are in ReferenceCommands.h.
inline constexpr Command kNextReference{"references.next", "N&ext Reference", "Ctrl+PgDown", "go-next"};
inline constexpr Command kPreviousReference{"references.previous", "Previou&s Reference", "Ctrl+PgUp",
                                            "go-previous"};
inline constexpr Command kGoTo{"references.goTo", "&Go To...", "Ctrl+J", "edit-find"};

inline constexpr Command kShowSpelling{"spelling.show", "&Show Spelling"};
inline constexpr Command kCheckSpelling{"spelling.check", "&Check Spelling"};
// The kind is the fifth value, so the places for shortcut and icon before it must be filled.
inline constexpr Command kCheckSpellingWhileTyping{"spelling.whileTyping", "Check Spelling &While Typing", "",
                                                   "", Command::Kind::Toggle};
