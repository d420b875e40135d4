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
// With kOpenDocuments from a later launch: the kind of program that it is, as the version that a word
// processor stands for. One of another kind refuses the files and answers its own kind.
inline constexpr FourCC kInstanceKind = 'kind';
// To the desktop application: as if the user had chosen Quit.
inline constexpr FourCC kQuit = 'quit';

// To the word processor: opens a new, untitled document made from the template at a path.
inline constexpr FourCC kWordProcessorEventClass = 'MSWD';
inline constexpr FourCC kNewDocumentFromTemplate = 'NewT';

// To the preferences relay, which reads and writes the user's preference domains for a program that doesn't
// itself. The direct parameter names the domain, as PreferenceDomain::named takes it.
inline constexpr FourCC kPreferencesEventClass = 'PREF';
// The reply is the domain's file, as bytes.
inline constexpr FourCC kReadPreferences = 'READ';
// The values to set, as the bytes of a property list, and a list of the keys to remove. The reply is
// whether they were written.
inline constexpr FourCC kWritePreferences = 'WRIT';
inline constexpr FourCC kChangedValues = 'chng';
inline constexpr FourCC kRemovedKeys = 'remv';

// Between the desktop application and the add-in; citation/automation/Calls.h has the rest of the class.
inline constexpr FourCC kAddinEventClass = 'INKW';

// What the application tells or asks the add-in in the word processor.
enum class AddinEvent : FourCC {
    Ping = 'PING',
    ActivateWord = 'ACTW',
    InsertCitations = 'INCI',
    // The last InsertCitations, which the application gave up waiting for: it is not carried out.
    WithdrawInsertCitations = 'INCW',
    FormatBibliography = 'FMTB',
    ImportEmbeddedLibrary = 'IELB',
    ShowPreferences = 'DAIP',
    GetKeyboardBinding = 'GKBB',
    LibraryChanged = 'NLBC',
    ShuttingDown = 'QMSD',
};

} // namespace Platform
