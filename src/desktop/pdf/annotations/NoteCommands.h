/*
 * Defines the commands for working with PDF notes as compile-time constants, each pairing a dotted
 * id with a label, an icon name and, for most, a kind. Toggles pick the active tool, while
 * submenus hold the properties of a note, such as its colour and line width. Two tables build on
 * these constants: kNoteTools leads from a tool's command to the NoteKind it makes, and
 * kNoteToolbarRows sets out the toolbar. A new note tool therefore needs its constant, an entry in
 * kNoteTools and a place in the toolbar rows.
 */
#pragma once

#include "desktop/pdf/annotations/NoteKind.h"
#include "widgets/commands/CommandActions.h"

// The commands of the notes of a PDF view. The tools are toggles: the one on is checked.
inline constexpr Command kPdfTextTool{"pdf.notes.textTool", "Text Tool", "", "edit-select-text",
                                      Command::Kind::Toggle};
// Like the text tool, this is a toggle that makes no note, so it has no entry in kNoteTools. A
// loop over that table alone doesn't reach these two.
inline constexpr Command kPdfSelectTool{"pdf.notes.selectTool", "Select Area", "", "select-rectangular",
                                        Command::Kind::Toggle};
inline constexpr Command kPdfHighlightTool{"pdf.notes.highlightTool", "Highlight", "", "draw-highlight",
                                           Command::Kind::Toggle};
inline constexpr Command kPdfUnderlineTool{"pdf.notes.underlineTool", "Underline", "",
                                           "format-text-underline", Command::Kind::Toggle};
inline constexpr Command kPdfStrikeOutTool{"pdf.notes.strikeOutTool", "Strike Out", "",
                                           "format-text-strikethrough", Command::Kind::Toggle};
inline constexpr Command kPdfStickyNoteTool{"pdf.notes.stickyNoteTool", "Sticky Note", "", "edit-comment",
                                            Command::Kind::Toggle};
inline constexpr Command kPdfSquareTool{"pdf.notes.squareTool", "Rectangle", "", "draw-rectangle",
                                        Command::Kind::Toggle};
inline constexpr Command kPdfCircleTool{"pdf.notes.circleTool", "Ellipse", "", "draw-ellipse",
                                        Command::Kind::Toggle};
inline constexpr Command kPdfLineTool{"pdf.notes.lineTool", "Line", "", "draw-line", Command::Kind::Toggle};
inline constexpr Command kPdfFreeTextTool{"pdf.notes.freeTextTool", "Text Box", "", "draw-text",
                                          Command::Kind::Toggle};

// The note tools with the kind of note each makes, in the order that the tool rules look at them.
struct NoteTool {
    // Points at one of the constants above, which live as long as the program. As they are inline,
    // the address is the same in every source file, so it can be compared to identify a command.
    const Command* command;
    NoteKind kind;
};
// The kind doesn't always follow the command's name: kPdfStickyNoteTool gives NoteKind::Text,
// while kPdfTextTool isn't here at all. The order also differs from the toolbar's, where the text
// box comes straight after the sticky note rather than last.
inline constexpr NoteTool kNoteTools[] = {
    {&kPdfHighlightTool, NoteKind::Highlight}, {&kPdfUnderlineTool, NoteKind::Underline},
    {&kPdfStrikeOutTool, NoteKind::StrikeOut}, {&kPdfStickyNoteTool, NoteKind::Text},
    {&kPdfSquareTool, NoteKind::Square},       {&kPdfCircleTool, NoteKind::Circle},
    {&kPdfLineTool, NoteKind::Line},           {&kPdfFreeTextTool, NoteKind::FreeText}};

inline constexpr Command kPdfNoteColor{"pdf.notes.color", "Color", "", "format-stroke-color",
                                       Command::Kind::Submenu};
inline constexpr Command kPdfNoteFill{"pdf.notes.fill", "Fill", "", "fill-color", Command::Kind::Submenu};
inline constexpr Command kPdfNoteLineWidth{"pdf.notes.lineWidth", "Line Width", "", "edit-line-width",
                                           Command::Kind::Submenu};
// Has the same icon name as kPdfLineTool, and both are in the toolbar; the id, label and kind tell
// them apart.
inline constexpr Command kPdfNoteLineStyle{"pdf.notes.lineStyle", "Line Style", "", "draw-line",
                                           Command::Kind::Submenu};
inline constexpr Command kPdfNoteLineEnds{"pdf.notes.lineEnds", "Line Ends", "", "draw-arrow-forward",
                                          Command::Kind::Submenu};
// Names no kind, so it takes the default of Command, unlike the five submenus before it.
inline constexpr Command kPdfNoteFont{"pdf.notes.font", "Font…", "", "font"};
// A sticky note beside the text selected, or in the middle of the page, with its window open.
inline constexpr Command kPdfAddNote{"pdf.notes.add", "Add No&te", "", "gnumeric-comment-add"};

// The notes' toolbar, beside the pages.
inline const MenuTable kNoteToolbarRows = {kPdfTextTool,       kPdfSelectTool,    "-",
                                           kPdfHighlightTool,  kPdfUnderlineTool, kPdfStrikeOutTool,
                                           kPdfStickyNoteTool, kPdfFreeTextTool,  kPdfSquareTool,
                                           kPdfCircleTool,     kPdfLineTool,      "-",
                                           kPdfNoteColor,      kPdfNoteFill,      kPdfNoteLineWidth,
                                           kPdfNoteLineStyle,  kPdfNoteLineEnds,  kPdfNoteFont};
