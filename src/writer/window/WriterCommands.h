/*
 * Defines the writer window's commands as compile-time constants, each joining an identifier, a
 * menu label, a shortcut and an icon name. Since they are inline constexpr, several source files
 * can include them and share one object for each. The identifiers share the prefix "writer." and
 * differ from one another, which a new command has to keep up.
 */
#pragma once

#include "widgets/commands/Command.h"

namespace Writer {

inline constexpr Command kNewDocument{"writer.new", "&New", "Ctrl+N", "document-new"};
inline constexpr Command kOpenDocument{"writer.open", "&Open...", "Ctrl+O", "document-open"};
inline constexpr Command kSaveDocument{"writer.save", "&Save", "Ctrl+S", "document-save"};
inline constexpr Command kSaveDocumentAs{"writer.saveAs", "Save &As...", "Ctrl+Shift+S", "document-save-as"};
inline constexpr Command kCloseDocument{"writer.close", "&Close", "Ctrl+W", "document-close"};
inline constexpr Command kQuitWriter{"writer.quit", "&Quit", "Ctrl+Q", "application-exit"};
// The kind is given only for the two commands that are toggles; the others leave it to the default
// in Command.
inline constexpr Command kShowFieldCodes{"writer.fieldCodes", "&Field Codes", "Alt+F9", "code-context",
                                         Command::Kind::Toggle};
inline constexpr Command kShowNotes{"writer.notes", "&Notes", "", "view-split-top-bottom",
                                    Command::Kind::Toggle};
inline constexpr Command kInsertFootnote{"writer.footnote", "&Footnote", "Ctrl+Alt+F", "insert-footnote"};
inline constexpr Command kInsertSectionBreak{"writer.sectionBreak", "&Section Break", "",
                                             "insert-page-break"};
inline constexpr Command kRibbonKeys{"writer.ribbon", "&Ribbon Keys", "F6", "input-keyboard"};
inline constexpr Command kParagraphStyle{"writer.style", "Paragraph &Style...", "", "edit-paste-style"};

} // namespace Writer
