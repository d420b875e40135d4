/*
 * Collects the PDFs below a folder, imports them through PdfImport and, if the spec asks for it,
 * files the new references in groups. run first fills m_files by way of gather, then sorts the
 * outcomes by group name as PdfImport reports them, and creates the groups last, when their
 * members are known. Cancelling while files are gathered imports nothing; cancelling later still
 * groups what was imported.
 */
#include "desktop/import/pdf/FolderImport.h"

#include "desktop/import/ImportResults.h"
#include "desktop/import/pdf/PdfImport.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/files/CDir.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QDir>

namespace {

// "Papers.Data" beside "Papers.qmk" holds files that a library has already.
bool isLibraryDataFolder(const CPath& folder)
{
    // Both conditions are needed: a folder that merely has the extension "Data", with no library
    // beside it, is imported like others.
    return folder.copy_unicode_item(CPath::item_extension) == L"Data" &&
           (folder.get_item(CPath::item_parent) / (folder.stem() + L".qmk")).exists();
}

} // namespace

// The spec is kept by reference and must outlive this object. The path is cleaned so that a
// trailing slash doesn't leave the root without a name, which the groups need.
FolderImport::FolderImport(ILibraryWindow& library, const Quillmark::ImportSpec& spec, ImportResults& results)
    : m_library(library), m_spec(spec), m_results(results), m_root(QDir::cleanPath(spec.filePath.qstring()))
{
}

void FolderImport::run()
{
    if (isLibraryDataFolder(m_root))
        return;
    {
        // The block closes this progress window before PdfImport opens its own.
        QMProgressWindowController progress(qLocalString("Importing..."));
        progress.beginProgress();
        if (!gather(m_root, progress))
            return;
    }
    if (m_files.empty())
        return m_results.reportFailure(m_root, Status::NotFound, wLocalString("IDS_IMPORT_FOLDER_IS_EMPTY"));

    Groups groups;
    PdfImport pdfs(m_library, {m_spec.duplicates, CPdfFieldHelper::GetCopyToPdfFolderPref()}, m_results);
    pdfs.importEach(m_files, [&](const CPath& file, const PdfImport::Outcome& outcome) {
        // Failures and duplicates come with an empty reference and get into no group, so a
        // subfolder with nothing else gets no group either.
        if (outcome.reference)
            groups[groupNameOf(file)].push_back(outcome.reference);
    });
    if (m_spec.createGroupSet && !groups.empty())
        createGroupSet(groups);
}

bool FolderImport::gather(const CPath& folder, QMProgressWindowController& progress)
{
    for (const CPath& entry : CDir(folder)) {
        if (!progress.checkProgress())
            return false;
        // Links to folders aren't followed, since one that leads back to a folder above would make
        // the recursion endless.
        if (!entry.is_directory()) {
            if (CPdfFieldHelper::IsPdfFile(entry))
                m_files.push_back(entry);
        } else if (m_spec.includeSubfolders && !QFileInfo(entry.qstring()).isSymLink() &&
                   !isLibraryDataFolder(entry)) {
            // Passes a cancel up through all levels of the recursion.
            if (!gather(entry, progress))
                return false;
        }
    }
    return true;
}

std::wstring FolderImport::groupNameOf(const CPath& file) const
{
    // Deeper folders count towards the one directly below the root. With the root "Papers",
    // "Bio/2020/x.pdf" gives three steps and the group "Bio"; "x.pdf" gives one step and the group
    // "Papers".
    const QStringList steps = QDir(m_root.qstring()).relativeFilePath(file.qstring()).split('/');
    return steps.size() > 1 ? steps.front().toStdWString() : m_root.copy_unicode_item(CPath::item_name);
}

void FolderImport::createGroupSet(const Groups& groups) const
{
    auto* pane = m_library.providers().find<ILibraryGroups>();
    // An empty id also covers a library window without a groups pane, so pane isn't null past the
    // check below.
    const std::string setId = pane ? pane->createGroupSet(m_root.copy_unicode_item(CPath::item_name)) : "";
    if (setId.empty())
        return;
    for (const auto& [name, references] : groups)
        pane->postGroup(name, GetDatabaseService()->CreateRecordList(references).get(), setId);
}
