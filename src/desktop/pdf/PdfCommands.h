/*
 * Defines the commands of the PDF pane as constants and gathers their addresses in one array,
 * which PdfFeature::initialize walks to register them. Being inline, each constant is one object
 * in the whole program, so its address is the same wherever this header is included. The letter
 * after the ampersand differs in every label here, so that each has a key of its own; a new label
 * has to find a free one.
 */
#pragma once

#include "widgets/commands/Command.h"

inline constexpr Command kPdfOpenFullScreen{"pdf.openFullScreen", "Open PDF in Reference &Window"};
inline constexpr Command kPdfPreviousPage{"pdf.previousPage", "&Previous Page", "", "go-up"};
inline constexpr Command kPdfNextPage{"pdf.nextPage", "&Next Page", "", "go-down"};
inline constexpr Command kPdfGoToPage{"pdf.goToPage", "&Go to Page...", "", "go-jump"};
inline constexpr Command kPdfZoom{"pdf.zoom", "&Zoom...", "", "zoom"};
inline constexpr Command kPdfZoomIn{"pdf.zoomIn", "Zoom &In", "", "zoom-in"};
inline constexpr Command kPdfZoomOut{"pdf.zoomOut", "Zoom &Out", "", "zoom-out"};
inline constexpr Command kPdfRotateCounterClockwise{"pdf.rotateCounterClockwise", "Rotate &Left", "",
                                                    "object-rotate-left"};
inline constexpr Command kPdfRotateClockwise{"pdf.rotateClockwise", "Rotate &Right", "",
                                             "object-rotate-right"};
inline constexpr Command kPdfFind{"pdf.find", "&Find in PDF...", "", "edit-find"};
// The x is marked because Next Page has the N already. In the same way Find Previous takes v and
// Print PDF takes D, as P belongs to Previous Page.
inline constexpr Command kPdfFindNext{"pdf.findNext", "Find Ne&xt in PDF", "F3", "go-down-search"};
inline constexpr Command kPdfFindPrevious{"pdf.findPrevious", "Find Pre&vious in PDF", "Shift+F3",
                                          "go-up-search"};
// Whether the notes are drawn: hiding them changes nothing in the file. The one in force is checked.
inline constexpr Command kPdfShowNotes{"pdf.showAnnotations", "Show &Annotations", "", "",
                                       Command::Kind::Toggle};
inline constexpr Command kPdfHideNotes{"pdf.hideAnnotations", "&Hide Annotations", "", "",
                                       Command::Kind::Toggle};
inline constexpr Command kPdfSave{"pdf.save", "&Save PDF", "", "document-save"};
inline constexpr Command kPdfEmail{"pdf.email", "&E-mail PDF...", "", "mail-send"};
inline constexpr Command kPdfPrint{"pdf.print", "Print P&DF...", "", "document-print"};

// A command declared above but left out here would compile, yet initialize() wouldn't register it.
inline constexpr const Command* kPdfCommands[] = {
    &kPdfOpenFullScreen,  &kPdfPreviousPage, &kPdfNextPage,
    &kPdfZoomIn,          &kPdfZoomOut,      &kPdfRotateCounterClockwise,
    &kPdfRotateClockwise, &kPdfFind,         &kPdfFindNext,
    &kPdfFindPrevious,    &kPdfEmail,        &kPdfPrint,
    &kPdfGoToPage,        &kPdfZoom,         &kPdfSave,
    &kPdfShowNotes,       &kPdfHideNotes,
};
