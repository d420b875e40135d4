#pragma once

#include "citation/FormatSpec.h"
#include "citation/IRecordSet.h"

#include <optional>

namespace WT {

enum class SearchTarget { Citations = 0, Figures = 1 };

struct SearchSpec {
    std::wstring Query;
    SearchTarget Target = SearchTarget::Citations;
    int Options = 0;
    // A server that must go to the network answers only with the result of its last search of that text, or
    // with no set, rather than search. It stays in this process.
    bool UseCachedResult = false;

    bool operator==(const SearchSpec&) const = default;
};

enum class ImportMode { NewLibrary = 1, OpenLibrary = 2, BrowsedLibrary = 3 };

struct ImportResult {
    std::vector<std::wstring> recordXML; // For each citation that was sent, its record as imported.
    LibraryKeyMap libraryKeyMap;

    bool operator==(const ImportResult&) const = default;
};

struct FullStyleList {
    std::wstring source; // Where the styles come from, for the user.
    std::vector<std::wstring> names;
    std::vector<std::wstring> categories; // One for each name.
};

// The document, as a server may ask about it while it searches or resolves.
class IMDLSink : public Orvane::IBase {
public:
    virtual std::wstring GetDocName() = 0;
    virtual int GetDocID() = 0;
    // Those that carry a record, other than of a shared group.
    virtual std::vector<Citation> GetCitations() = 0;
};

// Something to search for records. The sink may be null. A null result means that the search couldn't be
// made; one that finds nothing gives an empty set.
class IServerProxy : public Orvane::IBase {
public:
    virtual CBasePtr<IRecordSet> SearchLibrary(const SearchSpec& spec, IMDLSink* sink) = 0;
};

// Where the add-in gets records, styles and formatting: the desktop application or the online library.
// Whatever fails throws. Calls wait for their answer, and incoming events are served meanwhile.
class IServer : public IServerProxy {
public:
    using Factory = CBasePtr<IServer> (*)();
    // Makes the active server.
    static Factory CreateInstance;

    // True when exactly one record fits the text of a temporary citation. Either way `citation` then holds
    // what the text says. `first` marks the first call of a scan, on which the document is read again.
    virtual bool ResolveUnformatted(std::wstring_view text, Citation& citation, IMDLSink* sink,
                                    bool first) = 0;
    // One FormatResult follows for each request, perhaps before this returns.
    virtual void FormatBibliography(const FormatSpec& spec) = 0;
    // This and Help bring the server to the front.
    virtual void EditRefs(const std::vector<Citation>& citations) = 0;
    // Those that a command of the desktop application was given with, carried by the command as it carries
    // them: the user may have selected others since. Without any, those selected now.
    virtual std::vector<Citation> GetSelectedRefs(std::wstring_view chosen = {}) = 0;
    virtual void Help(int topic) = 0;

    // The favourite styles.
    virtual std::vector<std::wstring> GetStyleList() = 0;
    virtual std::wstring GetCurrentStyle() = 0;
    // Whether its styles are its own, as the online library's are: a new document whose style it doesn't
    // offer takes its current one, and it keeps its own default.
    virtual bool KeepsOwnDefaultStyle() = 0;
    virtual bool ValidateStyle(std::wstring_view name) = 0;
    virtual FullStyleList GetFullStyleList() = 0;
    virtual void AddStyleToFavorites(std::wstring_view name) = 0;
    virtual std::optional<FigureLayoutSpec> GetFigureLayout(std::wstring_view style) = 0;

    virtual bool ValidateDelimiterPrefs(std::wstring_view open, std::wstring_view close) = 0;
    virtual void SetDelimiterPrefs(std::wstring_view open, std::wstring_view close) = 0;

    // The paths of the open libraries.
    virtual std::vector<std::wstring> GetLibList() = 0;
    // None when the library could not be opened or made; the user has been told why.
    virtual std::optional<ImportResult> ImportCitations(ImportMode mode, std::wstring_view libraryPath,
                                                        const std::vector<Citation>& citations) = 0;
    virtual void OpenLibrary(std::wstring_view path) = 0;
    virtual std::wstring GetDefaultLibraryFolder() = 0;

    // False while the server is busy or waits for the user.
    virtual bool CanService() = 0;
    // The table of reference types, as XML.
    virtual std::wstring GetRefTypes() = 0;
    // Labels and values by turns.
    virtual std::vector<CStyledString> GetRecordPreview(std::wstring_view recordXml) = 0;
    virtual void FindUpdates(const std::vector<Citation>& citations) = 0;

    // Starts the server if need be. Every call that needs it does so by itself.
    virtual void Connect() = 0;
    virtual void ActivateApp() = 0;
};

} // namespace WT
