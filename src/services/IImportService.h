#pragma once

#include "services/IDatabase.h"
#include "services/IFilter.h"

namespace Quillmark {

// The formats that can be imported.
enum class ImportOption {
    Library = 1,
    TaggedText = 2, // Our own: "%0 Journal Article".
    Refer = 3,
    TabDelimited = 5,
    Ris = 6,
    CitationIndex = 7,
    Detect = 8,
    Filter = 9,
    Xml = 11,
    Pdf = 13, // The application's own work; the engine only stores the result.
};

// What becomes of a reference that the library has already, or that came earlier in the same import.
enum class DuplicateHandling { ImportAll = 0, Discard = 1, Divert = 2 };

// Turns text into record XML, and stores nothing.
class IImportService : public Orvane::IBase {
public:
    // `translation` is one of IConnectionService::GetEncodings. The XML is empty when the text has no
    // records.
    virtual Status TranslateBuffer(std::string_view bytes, const IFilter& filter,
                                   std::string_view translation, std::string& recordsXml) = 0;
};

// Brings references into a library in one transaction: after a failure or Cancel it is as it was.
class IImportExtension : public Orvane::IBase {
public:
    struct Source {
        ImportOption option = ImportOption::Detect;
        std::string path;
        std::string filter = {}; // For ImportOption::Filter: the path or name of a filter or a connection.
        std::string translation = std::string(kNoTranslation);
        const OVServices::IRecordList* records = nullptr; // Of an open library, only these; null for all.
    };

    struct Result {
        CBasePtr<OVServices::IRecordList> imported;
        int duplicateCount = 0;
        ImportOption format = ImportOption::Xml; // What was read, so never Detect.
        // When duplicates were diverted: "N-Duplicates.qmk" beside the library, open, and their ids in it.
        CBasePtr<OVServices::IDatabase> duplicatesLibrary;
        CBasePtr<OVServices::IRecordList> duplicates;
        // Why it failed, for the user, where the status doesn't say enough.
        std::string message;
    };

    // Each record is stored as it is read. A file without any is a failure. When ImportOption::Detect knows
    // no format for the file, the answer is NotFound without a message.
    virtual Status ImportFile(const Source& source, OVServices::IDatabase& into, DuplicateHandling duplicates,
                              OVServices::IProgress* progress, Result& result) = 0;
    virtual Status ImportXml(std::string_view recordsXml, OVServices::IDatabase& into,
                             DuplicateHandling duplicates, OVServices::IProgress* progress,
                             Result& result) = 0;
};

} // namespace Quillmark
