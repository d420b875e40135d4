/*
 * Defines commands as constants that menus and handlers can share, each with an identifier and a
 * menu text in which & marks the mnemonic. A command is run by its identifier, as in
 * CommandRouter::run(kAttachFile.id, ...), so that string ties the sender to the handler. The
 * ratings form an array whose index is the number of stars, from 0 for None to 5.
 */
#pragma once

#include "widgets/commands/Command.h"

// The commands that a reference editor handles for its own record, and the library window for the selected.
inline constexpr Command kAttachFile{"references.attachFile", "&Attach File...", "Ctrl+Alt+A",
                                     "mail-attachment"};
inline constexpr Command kOpenAttachment{"references.openAttachment", "&Open File", "Ctrl+Alt+P",
                                         "document-open"};
// Fields go by position, so the shortcut's place has to be filled before an icon name can follow.
inline constexpr Command kSaveAttachmentAs{"references.saveAttachmentAs", "&Save As...", "",
                                           "document-save-as"};
inline constexpr Command kRenameAttachment{"references.renameAttachment", "&Rename Attachment...", "",
                                           "edit-rename"};
inline constexpr Command kRenamePdfs{"references.renamePdfs", "Rename &PDFs...", "", "edit-rename"};
inline constexpr Command kConvertPdfLinks{"references.convertPdfLinks", "&Convert to Relative Links", "",
                                          "edit-link"};

inline constexpr Command kAttachFigure{"references.attachFigure", "&Attach Figure...", "", "insert-image"};
// Stops after the text, which leaves the shortcut and the icon to the defaults of Command.
inline constexpr Command kOpenFigure{"references.openFigure", "&Open Figure"};
inline constexpr Command kConvertFigures{"references.convertFigures",
                                         "&Convert Figures to File Attachments..."};

inline constexpr Command kOpenLink{"references.openLink", "Open &URL", "Ctrl+G", "link"};
// OpenURL is the standard for links that carry a citation's details to a resolver, not another
// spelling of the Open URL above.
inline constexpr Command kOpenUrlLink{"references.openUrlLink", "&OpenURL Link"};

inline constexpr Command kMarkAsRead{"references.markAsRead", "Mar&k as Read", "", "mail-mark-read"};
inline constexpr Command kMarkAsUnread{"references.markAsUnread", "Mark as &Unread", "", "mail-mark-unread"};
// By the number of stars.
inline constexpr Command kRate[] = {
    {"references.rate0", "&None", "", "", Command::Kind::Toggle},
    {"references.rate1", "&1 Star", "", "", Command::Kind::Toggle},
    {"references.rate2", "&2 Stars", "", "", Command::Kind::Toggle},
    {"references.rate3", "&3 Stars", "", "", Command::Kind::Toggle},
    {"references.rate4", "&4 Stars", "", "", Command::Kind::Toggle},
    {"references.rate5", "&5 Stars", "", "", Command::Kind::Toggle},
};
// This identifier begins with "tools.", and that of the paste command below with "edit.", so a
// test for the "references." prefix would miss both.
inline constexpr Command kSpellCheck{"tools.spellCheck", "Spell &Check", "F7", "tools-check-spelling"};

// The editors alone handle this one, on behalf of the library.
inline constexpr Command kNewReference{"references.new", "&New Reference", "Ctrl+N", "document-new"};

inline constexpr Command kEditPasteAsPlainText{"edit.pasteAsPlainText", "Paste as Plain Te&xt",
                                               "Ctrl+Shift+V", "edit-paste"};
