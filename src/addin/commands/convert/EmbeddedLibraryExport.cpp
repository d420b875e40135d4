/*
 * Sends the records embedded in the document to a library and, where the server answers with the
 * records as they now stand there, puts those into the citations. Export and import share
 * DoExportCitations and differ only in the dialog's type and the wording of the closing message.
 * The answer is matched to what was sent by index, and to the document by the old record's text.
 */
#include "addin/commands/convert/EmbeddedLibraryExport.h"

#include "addin/commands/Preconditions.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/dialogs/CExportMdlDlg.h"
#include "addin/document/CMDLSinkImp.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/online/QMWebServer.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CPath.h"
#include "foundation/strings/WordForms.h"

#include <set>

namespace {

using ImportType = CExportMdlDlg::ImportType;

enum class Text { NoCitations = 22053, NotImported = 22054, Exported = 22058, Imported = 22059 };

// By the old record and not by place, since the document may have been formatted while the server worked.
void rewriteCitations(WT::IDocument& document, const std::vector<WT::Citation>& sent,
                      const WT::ImportResult& result)
{
    // The views point into `sent` and `result`, so both must outlive the map. A record sent twice
    // keeps the first answer, since emplace leaves an existing key alone.
    std::map<std::wstring_view, std::wstring_view> imported;
    for (std::size_t index = 0; index < sent.size(); ++index) {
        // An empty answer means that the library didn't take the record; its citations stay as
        // they are.
        if (!result.recordXML[index].empty())
            imported.emplace(sent[index].RecordXML, result.recordXML[index]);
    }
    const WT::stEdit edit(document, WT::UndoName::UpdateEmbeddedRecords);
    for (const WT::CitationPtr& field : document.GetCitations()) {
        std::vector<WT::Citation> citations = field->GetData();
        for (WT::Citation& citation : citations) {
            // A citation is changed only if its record was sent and it still has an embedded
            // record now.
            if (const auto record = imported.find(citation.RecordXML);
                record != imported.end() && HasEmbeddedRecord(citation))
                citation.RecordXML = record->second;
        }
        // Fields whose data came out the same aren't written again.
        if (citations != field->GetData())
            field->Update({}, std::move(citations));
    }
    document.settings().libraryKeyMap.Update(result.libraryKeyMap);
}

// The references that went, each once however often it is cited: those that the library took, or those sent
// to the online library, which answers no records.
std::int64_t countOf(const std::vector<WT::Citation>& sent, const WT::ImportResult& result)
{
    // The set drops repeats. If A, A and B went to the online library, which answers no records,
    // the sizes differ and the count is 2; if a library answered X, X and an empty string, it is
    // 1.
    std::set<std::wstring_view> records;
    if (result.recordXML.size() == sent.size())
        std::ranges::copy_if(result.recordXML, std::inserter(records, records.end()),
                             [](const std::wstring& record) { return !record.empty(); });
    else
        std::ranges::transform(sent, std::inserter(records, records.end()), &WT::Citation::RecordXML);
    return std::ssize(records);
}

// "2 references of the document were exported to the library “Thesis”."
std::wstring doneText(ImportType type, bool online, std::int64_t count, const std::wstring& libraryPath)
{
    // The count is passed three ways, as the number, the plural ending and the verb, so that the
    // sentence agrees with it. Only the text for a chosen library also takes a name, the file name
    // without folder or extension.
    const bool imported = type == ImportType::Import;
    if (online)
        return wLocalString(imported ? "IDS_EMBEDDED_IMPORTED_ONLINE" : "IDS_EMBEDDED_EXPORTED_ONLINE",
                            countText(count), getPluralStr(count, false), getWasWereStr(count));
    return LoadString(imported ? Text::Imported : Text::Exported, countText(count),
                      getPluralStr(count, false), getWasWereStr(count), CPath(libraryPath).stem());
}

void DoExportCitations(ImportType type)
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    const WTSuspendBackgroundTasks suspended;
    // Asked before the dialog opens, so that nobody chooses a library for nothing.
    if (GetEmbeddedCitations(*document).empty())
        RefuseCommand(LoadString(Text::NoCitations));
    // The online library is the one library there is to choose.
    const bool online = WT::IServer::CreateInstance == CreateServer_QMWeb;
    CExportMdlDlg dialog(type);
    // Online the dialog is never shown, and the mode and path passed below don't come from it.
    if (!online && dialog.DoModal() != DialogResult::Ok)
        return;

    // This list stays unchanged until the end: the server's answer, the rewriting and the count
    // all refer to its order.
    const std::vector<WT::Citation> citations = GetEmbeddedCitations(*document);
    const std::optional<WT::ImportResult> result = WT::IServer::CreateInstance()->ImportCitations(
        online ? WT::ImportMode::OpenLibrary : dialog.choice(),
        online ? std::wstring() : dialog.libraryPath(), citations);
    // The application tells why, in its own window.
    if (!result)
        RefuseCommand(LoadString(Text::NotImported, CPath(dialog.libraryPath()).stem()));
    // Equal sizes are what makes indexing the answer by the sent citations valid. Without records
    // in the answer, the document is left untouched.
    if (result->recordXML.size() == citations.size())
        rewriteCitations(*document, citations, *result);
    PresentAlert({.kind = Alert::Kind::Information,
                  .text = doneText(type, online, countOf(citations, *result), dialog.libraryPath()),
                  .title = theApp.GetAppName()});
}

} // namespace

void DoExportEmbeddedLibrary()
{
    DoExportCitations(ImportType::Export);
}

void DoImportEmbeddedLibrary()
{
    DoExportCitations(ImportType::Import);
}
