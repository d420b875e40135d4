/*
 * Runs batch work on the attachments of a library's references and reports the outcome. The two
 * conversions and the PDF renaming share one path: confirm takes the selection and asks, process
 * splits the records between open editors and the database extension, and summarise shows the
 * result. Both halves are handed the same LinkCounts, so one message can cover the whole batch. A
 * null list or an empty optional on the way ends the command without a summary. The search for
 * missing links takes its own route, through the whole library and its Trash.
 */
#include "desktop/library/actions/AttachmentBatches.h"

#include "desktop/library/actions/ActionCommands.h"
#include "desktop/shell/attachments/PdfRenameOptionsDialogController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "widgets/alerts/QMBasicAlert.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/progress/ProgressCallback.h"

using OVServices::IRecordList;
using Quillmark::CreateProgressCallback;
using Quillmark::LinkCounts;

namespace {

std::wstring plural(int count)
{
    return getPluralStr(count, false);
}

// Gives an empty string when nothing failed, so callers can append the result without a check of
// their own.
std::wstring failures(const char* key, int count)
{
    return count > 0 ? wLocalString(key, countText(count), plural(count)) : std::wstring();
}

// The first sentence depends on whether anything was renamed, the second on what went wrong. With
// 3 renamed, 0 empty and 1 failed, the partial success text is followed by the error text. With 0
// renamed, 2 empty and 0 failed, the failure text is followed by the one for empty. With all three
// at 0, the failure text stands alone.
std::wstring buildRenamePdfsResultMsg(const LinkCounts& counts)
{
    // The names bind by position, so they depend on the order in which LinkCounts declares its
    // members.
    const auto [records, renamed, empty, failed] = counts;
    const char* success =
        empty > 0 || failed > 0 ? "IDS_RENAMEPDFS_LIB_PARTIAL_SUCCESS" : "IDS_RENAMEPDFS_LIB_SUCCESS";
    std::wstring text = renamed > 0
                            ? wLocalString(success, countText(renamed), plural(renamed), countText(records),
                                           plural(records), getWasWereStr(renamed))
                            : wLocalString("IDS_RENAMEPDFS_FAILURE");
    if (empty > 0 || failed > 0)
        text += wLocalString(empty == 0    ? "IDS_RENAMEPDFS_FAILURE_ERROR"
                             : failed == 0 ? "IDS_RENAMEPDFS_FAILURE_EMPTY"
                                           : "IDS_RENAMEPDFS_FAILURE_MIXED");
    return text;
}

} // namespace

AttachmentBatches::AttachmentBatches(ILibraryWindow& library) : QObject(&library), m_library(library)
{
    // Shared by the three commands that alter attachments. Finding missing links has a looser
    // condition below, as it needs neither a selection nor a writable list.
    const auto canChange = [&library] {
        return library.selectedCount() > 0 && !library.IsTableViewReadOnly() &&
               library.displayMode() != DisplayMode::Online;
    };
    CommandTarget& target = CommandTarget::of(&library);
    target.handle(kConvertPdfLinks, [this] { OnConvertPDFLinks(); }, canChange);
    target.handle(kConvertFigures, [this] { OnReferencesConvertFigures(); }, canChange);
    target.handle(kRenamePdfs, [this] { OnRenamePDFs(); }, canChange);
    target.handle(
        kFindMissingLinks, [this] { OnFindMissingLinks(); },
        [&library] { return library.displayMode() != DisplayMode::Online; });
}

// The selection is read once, before the question, and that same list is returned, so the number
// the user agrees to belongs to the records that are then processed.
AttachmentBatches::RecordList AttachmentBatches::confirm(const char* titleKey, const char* questionKey) const
{
    const RecordList records = m_library.GetSelectedRecordList();
    const std::wstring question = wLocalString(questionKey, countText(records->GetCount()),
                                               plural(records->GetCount()), m_library.displayName());
    return QMBasicAlert(wLocalString(titleKey), question, wLocalString("OK"), wLocalString("Cancel")) ==
                   AlertButton::Default
               ? records
               : nullptr;
}

// Sorts and handles the records in one pass: with 5 records of which 2 are open, those 2 are done
// by their editors during the loop and the other 3 are gathered for a single call to the engine
// afterwards. The engine is therefore not started if an editor's record ends the batch.
std::optional<LinkCounts> AttachmentBatches::process(const RecordList& records, const char* failureKey,
                                                     const InEditor& inEditor, const InLibrary& inLibrary,
                                                     OVServices::IProgress* progress) const
{
    // A library need not provide editors; all its records then go to the engine.
    const auto* editors = m_library.providers().find<IReferenceEditors>();
    LinkCounts counts;
    std::vector<RecordId> rest;
    for (const RecordId& id : records->GetRecordIDs()) {
        IReferenceEditor* editor = editors ? editors->getOpenEditor(id) : nullptr;
        // The editor's work comes first in the condition, so the progress advances only after a
        // record that did not stop the batch.
        if (!editor)
            rest.push_back(id);
        else if (!inEditor(*editor, counts) || (progress && !progress->IncrementProgress()))
            return std::nullopt;
    }
    // When every record was open in an editor there is nothing left for the engine, and the batch
    // counts as successful without calling it.
    const Status status =
        rest.empty() ? Status::Ok : inLibrary(*GetDatabaseService()->CreateRecordList(rest), counts);
    if (progress)
        progress->EndProgress();
    if (status == Status::Ok)
        return counts;
    // A cancelled batch ends silently, since the user already knows of it; any other status is
    // explained.
    if (status != Status::Cancelled)
        PresentError(wLocalString(failureKey) + L"\n\n" + OVServices::StatusMessage(status),
                     m_library.window());
    return std::nullopt;
}

void AttachmentBatches::OnConvertPDFLinks()
{
    const RecordList records = confirm("IDS_CONVERTPDFLINKS_TITLE", "IDS_CONVERTPDFLINKS_BEFORE");
    // The editor's conversion gives no verdict here, so `true` keeps the loop going. No progress
    // is passed to process either, which means that the editors' part cannot be cancelled.
    const auto inEditor = [](IReferenceEditor& editor, LinkCounts& counts) {
        editor.doConvertPDFLinks(counts);
        return true;
    };
    const auto inLibrary = [](const IRecordList& rest, LinkCounts& counts) {
        // This progress belongs to the engine's call alone and covers only the records without an
        // open editor.
        return GetDatabaseExtension()->ConvertLinks(rest, CreateProgressCallback().get(), counts);
    };
    const auto counts = records
                            ? process(records, "IDS_CONVERTPDFLINKSTORELATIVE_FAILED", inEditor, inLibrary)
                            : std::nullopt;
    // Covers both a declined question and a batch that ended early; process has already shown any
    // failure.
    if (!counts)
        return;
    const int links = counts->changed;
    const std::wstring summary =
        links > 0 ? wLocalString("IDS_CONVERTPDFLINKS_SUMMARY", countText(links), plural(links),
                                 countText(counts->records), plural(counts->records), getWasWereStr(links),
                                 getIndefiniteArticleStr(links), plural(links))
                  : wLocalString("IDS_CONVERTPDFLINKS_NOLINKSCONVERTED");
    // Failures are added even when nothing was converted. With 4 links changed and 1 failed, the
    // text holds the summary and the failure sentence and appears as a warning, because
    // information requires at least one change and no failure.
    summarise("IDS_CONVERTPDFLINKS_TITLE", summary + failures("IDS_CONVERTPDFLINKS_FAILED", counts->failed),
              links > 0 && counts->failed == 0);
}

// Follows the same steps as OnConvertPDFLinks, with the editors' and the engine's figure
// conversions in place of those for links.
void AttachmentBatches::OnReferencesConvertFigures()
{
    const RecordList records = confirm("IDS_CONVERTFIGURES_TITLE", "IDS_CONVERTFIGURES_BEFORE");
    const auto inEditor = [](IReferenceEditor& editor, LinkCounts& counts) {
        editor.doConvertFigures(counts);
        return true;
    };
    const auto inLibrary = [](const IRecordList& rest, LinkCounts& counts) {
        return GetDatabaseExtension()->ConvertFigures(rest, CreateProgressCallback().get(), counts);
    };
    const auto counts =
        records ? process(records, "IDS_CONVERTFIGURES_NONECONVERTED", inEditor, inLibrary) : std::nullopt;
    if (!counts)
        return;
    const int figures = counts->changed;
    const std::wstring summary =
        figures > 0 ? wLocalString("IDS_CONVERTFIGURES_SUMMARY", countText(figures), plural(figures),
                                   getWasWereStr(figures), getIndefiniteArticleStr(figures), plural(figures))
                    : wLocalString("IDS_CONVERTFIGURES_NONECONVERTED");
    summarise("IDS_CONVERTFIGURES_TITLE", summary + failures("IDS_CONVERTFIGURES_FAILED", counts->failed),
              figures > 0 && counts->failed == 0);
}

void AttachmentBatches::OnRenamePDFs()
{
    const RecordList records = confirm("IDS_RENAMEPDFS_TITLE", "IDS_RENAMEPDFS_BEFORE");
    // The options are asked for only after the user has agreed, and dismissing either dialog
    // leaves `options` empty.
    const auto options =
        records ? PdfRenameOptionsDialogController::askForManualRename(m_library.window()) : std::nullopt;
    if (!options)
        return;
    // One window for the editors' records and the engine's, whose Cancel stops either.
    const CBasePtr<OVServices::IProgress> progress = CreateProgressCallback();
    // The range spans all selected records, not just the engine's, because process also advances
    // it once for each record done in an editor.
    progress->BeginProgress(0, records->GetCount(), Common::LocalString("IDS_RENAMEPDFS_PROGRESS"));
    // Both lambdas capture locals by reference, which holds because process calls them before it
    // returns and does not keep them.
    const auto inEditor = [&](IReferenceEditor& editor, LinkCounts& counts) {
        return editor.doRenamePDFs(*options, counts);
    };
    const auto inLibrary = [&](const IRecordList& rest, LinkCounts& counts) {
        return GetDatabaseExtension()->RenameAttachments(rest, *options, progress.get(), counts);
    };
    // Only a batch without gaps is told as information: 3 renamed and 1 empty still gives a
    // warning.
    if (const auto counts =
            process(records, "IDS_RENAMEPDFS_FAILED_ERROR", inEditor, inLibrary, progress.get()))
        summarise("IDS_RENAMEPDFS_TITLE", buildRenamePdfsResultMsg(*counts),
                  counts->changed > 0 && counts->empty == 0 && counts->failed == 0);
}

void AttachmentBatches::summarise(const char* titleKey, std::wstring text, bool isSuccess) const
{
    PresentAlert({.kind = isSuccess ? Alert::Kind::Information : Alert::Kind::Warning,
                  .text = std::move(text),
                  .title = wLocalString(titleKey),
                  .parent = m_library.window()});
}

// Ignores the selection and searches all records of the user's own library. Those in the Trash
// come from a secondary database, so they are fetched separately and joined to the rest for one
// search.
void AttachmentBatches::OnFindMissingLinks()
{
    CBasePtr<OVServices::IDatabase> trash;
    RecordList records, trashed, missing;
    FailOnError(m_library.getUserDatabase()->GetAllRecords(records));
    FailOnError(m_library.getUserDatabase()->GetSecondaryDatabase(trash));
    FailOnError(trash->GetAllRecords(trashed));
    FailOnError(GetDatabaseExtension()->FindMissingLinks(*records->Union(*trashed),
                                                         CreateProgressCallback().get(), missing));
    // An empty result gets a message instead of a group with nothing in it.
    if (missing->GetCount() == 0)
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_MISSING_LINKS_NONE"),
                      .parent = m_library.window()});
    else if (auto* groups = m_library.providers().find<ILibraryGroups>())
        groups->postAutoGroup(GroupKind::MissingLinks, *missing);
}
