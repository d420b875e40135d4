#pragma once

#include "desktop/shell/controllers/CGeneralController.h"
#include "desktop/shell/library/ImportMessages.h"

class ImportResults;
class WatchedFolder;

// Carries out every import into one library.
class CImportController : public Controller::CGeneralController {
public:
    explicit CImportController(ILibraryWindow& library);

    // Not in the online mode, nor into a read-only library.
    bool canImport() const;
    void importWatchedFolder(WatchedFolder& folder);

private:
    void handleImportRequest(ImportRequest& request);
    // False when the file's format was to be detected and is unknown. One that the engine has read becomes
    // the option of `spec`.
    bool importFile(Quillmark::ImportSpec& spec, ImportResults& results);
    void importFolder(const Quillmark::ImportSpec& spec, ImportResults& results);
    void processLinks(const OVServices::IRecordList& records);
    void checkLinks(const OVServices::IRecordList& records);

    ILibraryWindow& m_library;
};
