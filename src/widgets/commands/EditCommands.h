#pragma once

#include "widgets/commands/Command.h"

class QWidget;

// The Edit menu's standard commands. They are always registered, and work in every line edit, text edit,
// spin box and editable combo box that has no handler of its own for them. Other widgets handle them
// like any command.
inline constexpr Command kEditUndo{"edit.undo", "&Undo", "Ctrl+Z", "edit-undo"};
inline constexpr Command kEditRedo{"edit.redo", "&Redo", "Ctrl+Shift+Z", "edit-redo"};
inline constexpr Command kEditCut{"edit.cut", "Cu&t", "Ctrl+X", "edit-cut"};
inline constexpr Command kEditCopy{"edit.copy", "&Copy", "Ctrl+C", "edit-copy"};
inline constexpr Command kEditPaste{"edit.paste", "&Paste", "Ctrl+V", "edit-paste"};
inline constexpr Command kEditDelete{"edit.delete", "&Delete", "", "edit-delete"};
inline constexpr Command kEditSelectAll{"edit.selectAll", "Select &All", "Ctrl+A", "edit-select-all"};

inline constexpr const Command* kEditCommands[] = {&kEditUndo,  &kEditRedo,   &kEditCut,      &kEditCopy,
                                                   &kEditPaste, &kEditDelete, &kEditSelectAll};

// For the router: gives a text widget the handlers that it lacks, once. Other widgets are left alone.
void AddStandardEditHandlers(QWidget& widget);
