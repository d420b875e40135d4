/*
 * Takes import requests from a library's message bus and sends each down one of three routes: a
 * folder, PDF files, or a file for the import engine. All the routes gather what they bring in
 * into one ImportResults, which is displayed before the full-text search and the link check start
 * on the same records. The sender learns the outcome from the request itself, through its count
 * and its unknownFormat flag. A watched folder has its own entry and needs no request.
 */
#include "desktop/import/CImportController.h"

#include "desktop/import/ImportResults.h"
#include "desktop/import/LinkConversion.h"
#include "desktop/import/pdf/FolderImport.h"
#include "desktop/import/pdf/PdfImport.h"
#include "desktop/import/watch/WatchedFolder.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"

using namespace Quillmark;

CImportController::CImportController(ILibraryWindow& library)
    : CGeneralController(library), m_library(library)
{
    Listen(&CImportController::handleImportRequest);
    // ConvertLink rewrites link.text in place and its answer goes into link.field, so the sender
    // reads both from the message it sent.
    messages().Listen<ConvertUnknownLink>(
        this, [](ConvertUnknownLink& link) { link.field = ConvertLink(link.text); });
}

bool CImportController::canImport() const
{
    return m_library.displayMode() != DisplayMode::Online && !m_library.getUserDatabase()->IsReadOnly();
}

void CImportController::importWatchedFolder(WatchedFolder& folder)
{
    const std::vector<CPath> files = folder.filesToImport();
    // A look that finds no file ends before anything is shown.
    if (files.empty())
        return;
    ImportResults results(m_library);
    // The files are about to move, so the library needs copies.
    PdfImport pdfs(m_library, {.duplicates = DuplicateHandling::ImportAll, .copyFiles = true}, results);
    // A file that failed goes too: the user has been told, and it would be told again at each look.
    pdfs.importEach(files, [&](const CPath& file, const PdfImport::Outcome&) { folder.moveAway(file); });
    results.display(DuplicateHandling::ImportAll);
}

void CImportController::handleImportRequest(ImportRequest& request)
{
    ImportSpec spec = request.spec;
    // This has to precede the folder test: a path that stands for a library is from here on judged
    // as the library's file.
    if (const CPath library = LibraryFileOf(spec.filePath); !library.empty())
        spec.filePath = library;

    ImportResults results(m_library);
    if (spec.filePath.is_directory())
        importFolder(spec, results);
    else
        request.unknownFormat = !importFile(spec, results);
    results.display(spec.duplicates);

    request.imported = results.imported()->GetCount();
    // Zero covers a failure and an unknown format alike, and neither leaves records to work on.
    if (request.imported == 0)
        return;
    if (spec.findFullText)
        messages().Send(StartFindFullText{.records = results.imported()});
    // importFile has written the format that was read into `spec`, so a file requested as Detect
    // and read as Xml is checked here too.
    if (spec.importOption == ImportOption::Xml || spec.importOption == ImportOption::Library)
        checkLinks(*results.imported());
}

bool CImportController::importFile(ImportSpec& spec, ImportResults& results)
{
    const bool detect = spec.importOption == ImportOption::Detect;
    // With Detect, a PDF is recognised before the engine is asked, so the engine doesn't see it.
    if (spec.importOption == ImportOption::Pdf || (detect && CPdfFieldHelper::IsPdfFile(spec.filePath))) {
        PdfImport(m_library, {spec.duplicates, CPdfFieldHelper::GetCopyToPdfFolderPref()}, results)
            .importEach({&spec.filePath, 1});
        return true;
    }

    // If the file is open in a window, the engine also gets the records showing there; otherwise
    // it gets null. `showing` keeps the list alive during the call, which takes a bare pointer.
    const ILibraryWindow* source = QMDocumentController::shared().documentForFileName(spec.filePath);
    const auto showing = source ? source->currentRecordList() : nullptr;
    IImportExtension::Result result;
    const Status status = GetImportExtension()->ImportFile(
        {spec.importOption, spec.filePath.utf8(), spec.filterPath.utf8(), spec.textTranslation,
         showing.get()},
        *m_library.getUserDatabase(), spec.duplicates, GetProgressService().get(), result);
    // NotFound means an unknown format only under Detect. With a named option the same status is
    // reported below as a failure.
    if (detect && status == Status::NotFound)
        return false;
    if (status != Status::Ok) {
        results.reportFailure(spec.filePath, status, Common::UTF8ToWide(result.message));
        // True although nothing came in: the format isn't in question, so the caller must not ask
        // for a filter.
        return true;
    }
    spec.importOption = result.format;
    results.add(result);
    processLinks(*result.imported);
    if (result.duplicates)
        processLinks(*result.duplicates);
    return true;
}

void CImportController::importFolder(const ImportSpec& spec, ImportResults& results)
{
    // Detect doesn't extend to folders: a folder with any option but Pdf ends in the message.
    if (spec.importOption == ImportOption::Pdf)
        FolderImport(m_library, spec, results).run();
    else
        results.reportFailure(spec.filePath, Status::Failed, wLocalString("IDS_IMPORT_FOLDER_NEEDS_PDF"));
}

void CImportController::processLinks(const OVServices::IRecordList& records)
{
    LinkCounts counts;
    if (records.GetCount() > 0 && CPdfFieldHelper::GetCopyToPdfFolderPref())
        ReportOnError(GetDatabaseExtension()->ConvertLinks(records, GetProgressService().get(), counts));
}

void CImportController::checkLinks(const OVServices::IRecordList& records)
{
    CBasePtr<OVServices::IRecordList> missing;
    FailOnError(GetDatabaseExtension()->FindMissingLinks(records, GetProgressService().get(), missing));
    if (auto* groups = m_library.providers().find<ILibraryGroups>(); groups && missing->GetCount() > 0)
        groups->postAutoGroup(GroupKind::MissingLinks, *missing);
}
