#pragma once

#include "foundation/files/CPath.h"
#include "services/IImportService.h"

#include <functional>
#include <optional>

class ILibraryWindow;
class ImportResults;

// Makes references of PDFs. A PDF is attached to the reference that has its DOI; or else to one that an
// online lookup of the DOI describes; or else to one that is named after the file.
class PdfImport {
public:
    struct Options {
        Quillmark::DuplicateHandling duplicates;
        bool copyFiles; // Into the library's own folder.
    };

    struct Outcome {
        RecordId reference = {}; // Empty after a failure, and for a duplicate.
        bool failed = false;     // The user has been told, and the library is as it was.
    };

    PdfImport(ILibraryWindow& library, Options options, ImportResults& results);

    // Under one progress bar. Cancelling keeps what has been imported; a file that is being looked up then is
    // left out, and `done` doesn't hear of it. A full disk ends the import, as cancelling does.
    void importEach(std::span<const CPath> files,
                    const std::function<void(const CPath&, const Outcome&)>& done = {});

private:
    // Empty when cancelled.
    std::optional<Outcome> import(const CPath& file, OVServices::IProgress& progress);
    Outcome attachToMatchingRecord(const RecordId& id, const CPath& file);
    Outcome importRecord(std::string_view recordXml, const CPath& file);
    bool attach(OVServices::IDatabase& database, const RecordId& id, const CPath& file) const;
    Outcome fail(const CPath& file, Status status, const std::wstring& reason);

    ILibraryWindow& m_library;
    Options m_options;
    ImportResults& m_results;
    bool m_diskIsFull = false; // The files that are left would fail alike, each with its message.
};
