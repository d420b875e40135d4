/*
 * Takes PDF files one at a time and finds or makes a reference for each. import checks the file,
 * reads its DOIs, and either attaches it to a reference that CDoiSearchHelper finds or stores a
 * new record, looked up online or made from the file name, and attaches the file to that. Both
 * ways meet in attach, and failures go through fail, which also notes a full disk so that
 * importEach can stop. An empty optional means cancelled, which is neither success nor failure.
 */
#include "desktop/import/pdf/PdfImport.h"

#include "desktop/import/ImportResults.h"
#include "desktop/import/pdf/CDoiSearchHelper.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/features/IDoiLookup.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IPdfFileService.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/progress/QMProgressWindowController.h"

using namespace Quillmark;

namespace {

std::vector<std::string> doisOf(const CPath& file)
{
    CBasePtr<IPdfFile> pdf;
    std::vector<std::string> dois;
    // A PDF that can't be opened or read for DOIs isn't a failure here. It counts as one without
    // DOIs and ends up with a placeholder.
    if (GetPdfFileService()->OpenPdf(file.utf8(), pdf) != Status::Ok || pdf->GetDois(dois) != Status::Ok)
        return {};
    return dois;
}

// As readers of PDFs know one: by its header within the first kilobyte, whatever the file is named.
bool holdsPdf(const CPath& file)
{
    constexpr size_t kHeaderWithin = 1024;
    std::string start;
    CFileUtils::read_blocks(file, [&](std::string_view block) {
        // Takes no more than is lacking: of two blocks of 600 bytes, the second gives 424. The
        // header must lie wholly within the 1024 bytes, so it can begin at offset 1019 at the
        // latest.
        start.append(block.substr(0, kHeaderWithin - start.size()));
        return start.size() < kHeaderWithin;
    });
    return start.find("%PDF-") != std::string::npos;
}

std::string placeholderFor(const CPath& file, std::span<const std::string> dois)
{
    QMRecord record;
    record.SetField(Field::Title, L'<' + file.copy_unicode_item(CPath::item_name) + L'>');
    // One DOI to a line, the form in which CDoiFieldHelper reads the field, so a later import of
    // the same PDF can find this reference.
    record.SetField(Field::Doi, Common::UTF8ToWide(Common::Join(dois, "\r")));
    return RecordXmlDocument(record);
}

} // namespace

PdfImport::PdfImport(ILibraryWindow& library, Options options, ImportResults& results)
    : m_library(library), m_options(options), m_results(results)
{
}

std::optional<PdfImport::Outcome> PdfImport::import(const CPath& file, OVServices::IProgress& progress)
{
    if (!CPdfFieldHelper::IsPdfFile(file) || !holdsPdf(file))
        return fail(file, Status::Failed, wLocalString("IDS_IMPORT_NOT_A_PDF"));
    const std::vector<std::string> dois = doisOf(file);
    // Comes before the lookup, so that a reference the library has already costs no online
    // request.
    if (const RecordId match = CDoiSearchHelper(*m_library.getUserDatabase(), dois).GetMatchingRecord())
        return attachToMatchingRecord(match, file);

    auto* lookup = Providers::application().find<IDoiLookup>();
    const std::string found = lookup && !dois.empty() ? lookup->findRecord(m_library, dois, &progress) : "";
    // Must come before the import: a lookup that was cancelled may have found nothing, and the
    // file would then get a placeholder that the user didn't wait for.
    if (!progress.CheckProgress())
        return {};
    return importRecord(found.empty() ? placeholderFor(file, dois) : found, file);
}

void PdfImport::importEach(std::span<const CPath> files,
                           const std::function<void(const CPath&, const Outcome&)>& done)
{
    const int count = static_cast<int>(files.size());
    QMProgressWindowController progress(qLocalString("Importing..."), 0, count > 1 ? count : 0);
    const auto step = CreateStepProgress(progress);
    progress.beginProgress();
    // The full disk is tested before the progress moves on, so no further file is begun after it.
    // updateProgress gets the number of files dealt with so far and ends the loop when it returns
    // false.
    for (int i = 0; i < count && !m_diskIsFull && progress.updateProgress(i); ++i) {
        // A cancelled file has no outcome and is passed over; a failed one has an outcome and is
        // reported to done.
        if (const auto outcome = import(files[i], *step); outcome && done)
            done(files[i], *outcome);
    }
}

PdfImport::Outcome PdfImport::attachToMatchingRecord(const RecordId& id, const CPath& file)
{
    // Stored at once, also while an editor shows the reference, which takes it in beside the user's edits.
    // Made one of those edits, the file would be offered to the user to save, and go with Don't Save.
    if (!attach(*m_library.getUserDatabase(), id, file))
        return fail(file, Status::Failed, wLocalString("IDS_IMPORT_NOT_ATTACHED"));
    m_results.addMatched(id);
    return {id};
}

PdfImport::Outcome PdfImport::importRecord(std::string_view recordXml, const CPath& file)
{
    const auto library = m_library.getUserDatabase();
    IImportExtension::Result result;
    if (const Status status =
            GetImportExtension()->ImportXml(recordXml, *library, m_options.duplicates, nullptr, result);
        status != Status::Ok)
        return fail(file, status, Common::UTF8ToWide(result.message));

    // A record that was treated as a duplicate may be in another library than the window's. The
    // file must be attached, and on failure the record deleted, in the library that holds it.
    const auto holder = result.duplicates ? result.duplicatesLibrary : library;
    const auto stored = result.duplicates ? result.duplicates : result.imported;
    // When nothing was stored there is nothing to attach to, and the file doesn't count as failed.
    if (stored->GetCount() > 0 && !attach(*holder, stored->GetRecordID(0), file)) {
        // Takes back the import, so that no reference stays behind without its file.
        // attachToMatchingRecord has no such step, because its reference was there before.
        ReportOnError(holder->DeleteRecords(*stored, nullptr));
        return fail(file, Status::Failed, wLocalString("IDS_IMPORT_NOT_ATTACHED"));
    }
    // Comes after the attaching, so that records which were taken back don't appear among the
    // results.
    m_results.add(result);
    return {result.imported->GetCount() > 0 ? result.imported->GetRecordID(0) : RecordId()};
}

bool PdfImport::attach(OVServices::IDatabase& database, const RecordId& id, const CPath& file) const
{
    // Set to true as the last step below, so that whatever cuts the work short, a refused link or
    // an exception, counts as not attached.
    bool attached = false;
    RunReportingFailures([&] {
        QMRecord record;
        LoadXML(id, record);
        CStyledString links = record.GetField(Field::FileAttachments);
        CPdfFieldHelper files(database, links);
        if (!files.AppendLink(links, record, file, m_options.copyFiles, true))
            return;
        record.SetField(Field::FileAttachments, links);
        StoreXML(database, id, record, false);
        // Follows StoreXML, so that the file changes are committed once the record that links to
        // the file is stored.
        files.CommitChanges(links);
        attached = true;
    });
    return attached;
}

PdfImport::Outcome PdfImport::fail(const CPath& file, Status status, const std::wstring& reason)
{
    // Once set, it stays set for the life of this object. Only the status of ImportXml can set it,
    // since the other callers pass Status::Failed.
    m_diskIsFull |= status == Status::DiskFull;
    m_results.reportFailure(file, status, reason);
    return {.failed = true};
}
