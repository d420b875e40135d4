#pragma once

#include "services/IPdfCollection.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"

#include <QObject>

class ILibraryWindow;
class IReferenceEditor;

// The commands that go through the attachments of many references: converting links and figures, renaming
// PDFs, and finding missing links.
class AttachmentBatches : public QObject {
public:
    explicit AttachmentBatches(ILibraryWindow& library);

private:
    using RecordList = CBasePtr<OVServices::IRecordList>;
    // False when the user has cancelled.
    using InEditor = std::function<bool(IReferenceEditor&, Quillmark::LinkCounts&)>;
    using InLibrary = std::function<Status(const OVServices::IRecordList&, Quillmark::LinkCounts&)>;

    // The selected records; null when the user declines.
    RecordList confirm(const char* titleKey, const char* questionKey) const;
    // Open editors do their own records, and the engine the rest. None after Cancel or a failure, which is
    // shown. A `progress` that the engine is given as well is advanced by each editor's record, so that its
    // Cancel stops the editors too.
    std::optional<Quillmark::LinkCounts> process(const RecordList& records, const char* failureKey,
                                                 const InEditor& inEditor, const InLibrary& inLibrary,
                                                 OVServices::IProgress* progress = nullptr) const;
    // A summary tells a success as information, as an editor tells its own.
    void summarise(const char* titleKey, std::wstring text, bool isSuccess) const;
    void OnConvertPDFLinks();
    void OnReferencesConvertFigures();
    void OnRenamePDFs();
    void OnFindMissingLinks();

    ILibraryWindow& m_library;
};
