#pragma once

#include "platform/events/EventValue.h"

// The events by which one of the suite's programs asks something of another.
namespace Platform {

inline constexpr FourCC kDirectParameter = '----';
// In a reply.
inline constexpr FourCC kResult = 'RSLT';

// To the desktop application or the word processor: opens the files of a list of absolute paths; with none,
// comes to the front.
inline constexpr FourCC kCoreEventClass = 'aevt';
inline constexpr FourCC kOpenDocuments = 'odoc';
// To the desktop application: as if the user had chosen Quit.
inline constexpr FourCC kQuit = 'quit';

// To the word processor: opens a new, untitled document made from the template at a path.
inline constexpr FourCC kWordProcessorEventClass = 'MSWD';
inline constexpr FourCC kNewDocumentFromTemplate = 'NewT';

// Between the desktop application and the add-in; citation/automation/Calls.h has the rest of the class.
inline constexpr FourCC kAddinEventClass = 'INKW';

// What the application tells or asks the add-in in the word processor.
enum class AddinEvent : FourCC {
    Ping = 'PING',
    ActivateWord = 'ACTW',
    InsertCitations = 'INCI',
    FormatBibliography = 'FMTB',
    ImportEmbeddedLibrary = 'IELB',
    ShowPreferences = 'DAIP',
    GetKeyboardBinding = 'GKBB',
    LibraryChanged = 'NLBC',
    ShuttingDown = 'QMSD',
};

} // namespace Platform
