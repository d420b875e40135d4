#pragma once

#include "foundation/files/CPath.h"
#include "services/IImportService.h"

class ILibraryWindow;

// What one import request has brought in, over all its files, and the telling of it.
class ImportResults {
public:
    explicit ImportResults(ILibraryWindow& library);

    void add(const Quillmark::IImportExtension::Result& result);
    // A reference that was there already, and has got a PDF.
    void addMatched(const RecordId& id);
    const CBasePtr<OVServices::IRecordList>& imported() const { return m_imported; }

    // Shows the references as a group, the duplicates library likewise in its own window, and the counts.
    void display(Quillmark::DuplicateHandling duplicates);

    // `reason` may be empty for a failure that the status explains. Cancelled shows nothing.
    void reportFailure(const CPath& file, Status status, const std::wstring& reason = {}) const;

private:
    ILibraryWindow* openDuplicatesLibrary();

    ILibraryWindow& m_library;
    CBasePtr<OVServices::IRecordList> m_imported;
    CBasePtr<OVServices::IRecordList> m_duplicates;
    CBasePtr<OVServices::IDatabase> m_duplicatesLibrary;
    int m_duplicateCount = 0;
};
