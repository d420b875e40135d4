#pragma once

#include "platform/events/ProgramEvents.h"

// The calls between the add-in and the desktop application. Each interface is an event id, and each of its
// calls has a number. Parameters are listed in order; & marks one that comes back in the reply.
namespace Automation {

using Platform::FourCC;

// The add-in calls the desktop application.
enum class ServerCall {
    SearchLibrary = 1,            // SearchSpec, &record set, sink -> bool
    ResolveUnformatted = 2,       // text, &Citation, sink, first -> bool
    FormatBibliography = 3,       // FormatSpec; a kFormatResult event follows
    EditRefs = 4,                 // citations
    GetSelectedRefs = 6,          // &citations, the records chosen (optional)
    Help = 7,                     // topic
    GetStyleList = 8,             // &names
    GetCurrentStyle = 9,          // -> text
    ValidateStyle = 10,           // name -> bool
    ValidateDelimiterPrefs = 11,  // open, close -> bool
    SetDelimiterPrefs = 12,       // open, close
    GetFullStyleList = 13,        // &source, &names, &categories
    AddStyleToFavorites = 14,     // name
    GetLibList = 15,              // &paths
    ImportCitations = 16,         // mode, path, citations, &ImportResult -> bool
    OpenLibrary = 17,             // path
    GetDefaultLibraryFolder = 18, // -> text
    CanService = 19,              // -> bool
    GetRefTypes = 20,             // &XML
    GetFigureLayout = 21,         // style, &FigureLayoutSpec -> bool
    GetRecordPreview = 22,        // record XML, &styled texts
    FindUpdates = 23,             // citations
};

enum class RecordSetCall {
    Release = 0,
    GetRow = 1,      // row, &RecordSetRow
    GetRange = 2,    // first, last, &rows
    Find = 3,        // start, column, text -> row
    Sort = 4,        // column, ascending
    GetCount = 5,    // -> count
    GetDatabase = 6, // RecordID -> text
    GetCitation = 7, // RecordID, &Citation
    GetPreview = 8,  // RecordID, &styled texts
    GetFigure = 9,   // RecordID, &Figure
};

// These get no reply.
enum class ServerSinkCall {
    OnChangePrefs = 1,
    OnDocumentClosed = 2, // document id
    OnApplicationChanged = 4,
    OnChangeSandboxedPrefs = 5, // HotKeys
};

// The desktop application calls the add-in.
enum class ClientSinkCall {
    ActivateWord = 1,
    InsertSelectedCitations = 2,
    ShowBibliographySettings = 3,
    ShowPreferences = 4,
    GetKeyboardBinding = 5, // command -> modifiers in the upper half, key in the lower
    ImportEmbeddedLibrary = 6,
    NotifyChangedRecord = 7, // old author, old year, new author, new year
    NotifyChangedStyles = 8,
};

enum class DocumentSinkCall {
    Release = 0,
    GetDocName = 1,   // -> text
    GetDocID = 2,     // -> id
    GetCitations = 3, // &citations
};

template <class Call>
inline constexpr FourCC kInterfaceOf = 0;
template <>
inline constexpr FourCC kInterfaceOf<ServerCall> = 'IWTS';
template <>
inline constexpr FourCC kInterfaceOf<RecordSetCall> = 'RSSE';
template <>
inline constexpr FourCC kInterfaceOf<ServerSinkCall> = 'SSID';
template <>
inline constexpr FourCC kInterfaceOf<ClientSinkCall> = 'CSID';
template <>
inline constexpr FourCC kInterfaceOf<DocumentSinkCall> = 'MSID';

// The event that answers FormatBibliography: FormatResult, document id, request id, and the text of the
// failure if there was one.
inline constexpr FourCC kFormatResult = 'FBIB';
// Beside the parameters of FormatBibliography.
inline constexpr FourCC kRequestID = 'RQID';

// Stands for a document sink when there is none.
inline constexpr std::int64_t kNoSink = -1;

} // namespace Automation
