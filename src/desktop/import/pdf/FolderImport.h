#pragma once

#include "desktop/shell/library/ImportMessages.h"

class ILibraryWindow;
class ImportResults;
class QMProgressWindowController;

// Imports the PDFs of a folder. On request they are filed in a group set named after the folder, with a group
// for each of its subfolders and one for the folder itself.
class FolderImport {
public:
    FolderImport(ILibraryWindow& library, const Quillmark::ImportSpec& spec, ImportResults& results);

    void run();

private:
    using Groups = std::map<std::wstring, std::vector<RecordId>>;

    // False when the user has cancelled.
    bool gather(const CPath& folder, QMProgressWindowController& progress);
    std::wstring groupNameOf(const CPath& file) const;
    void createGroupSet(const Groups& groups) const;

    ILibraryWindow& m_library;
    const Quillmark::ImportSpec& m_spec;
    ImportResults& m_results;
    CPath m_root;
    std::vector<CPath> m_files;
};
