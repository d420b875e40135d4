/*
 * Commands on the citations at the selection, and the queries that tell which of them apply.
 * Editing in the dialog works on a set of its own that is written back on OK; editing in the
 * library gathers formatted and temporary citations and hands them to the server; the format
 * commands change one citation in its field and format the document again. Each command suspends
 * live formatting before it reads the selection, so that no scan alters the fields meanwhile.
 */
#include "addin/commands/citations/EditCommands.h"

#include "addin/commands/Preconditions.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/commands/citations/SelectedCitations.h"
#include "addin/commands/convert/EmbeddedLibraryExport.h"
#include "addin/commands/format/FormatCommands.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/commands/format/FormatResultQueue.h"
#include "addin/commands/format/SettingsCommands.h"
#include "addin/dialogs/citations/CEditCitationDlg.h"
#include "addin/document/CMDLSinkImp.h"
#include "addin/document/WTUnformatted.h"
#include "citation/UnformattedSpec.h"

namespace {

enum class Text { NoCitations = 22042, NoReferences = 22051 };

constexpr std::size_t kMostEditedReferences = 10;

void editLibraryReferences(std::vector<WT::Citation> citations)
{
    // Nothing to edit is refused with a message, but declining to open a library ends the command
    // quietly. More than ten references are cut to the first ten.
    if (citations.empty())
        RefuseCommand(LoadString(Text::NoReferences));
    citations.resize(std::min(citations.size(), kMostEditedReferences));
    if (const CBasePtr<WT::IServer> server = WT::IServer::CreateInstance(); ValidateOpenLibraries(*server))
        server->EditRefs(citations);
}

void ExcludeNoteCitations(std::vector<WT::Citation>& citations)
{
    // A citation with text in its note is taken out, as it isn't to be edited in the library.
    std::erase_if(citations, [](const WT::Citation& citation) { return !citation.Note.empty(); });
}

// Those in the selection, or the one at the caret, as far as they name a record.
void addTemporaryCitations(const WT::DocumentPtr& document, std::vector<WT::Citation>& citations)
{
    const Word::SelectionPtr selection = document->GetSelection();
    const bool isCaret = selection->Type() == Word::SelectionType::InsertionPoint;
    const WT::UnformattedSpec syntax;
    const CBasePtr<WT::IServer> server = WT::IServer::CreateInstance();
    const CBasePtr<WT::IMDLSink> sink = CreateInstance<CMDLSinkImp>(document);
    // With only a caret there is no text to search, so its whole paragraph is searched, and the
    // loop then skips each match that the caret isn't in.
    WTUnformatted search(syntax, isCaret ? selection->Paragraphs()->First()->Range() : selection->Range());
    bool isFirstCall = true;
    while (const Word::RangePtr found = search.Find()) {
        if (isCaret && !selection->InRange(found))
            continue;
        for (const std::wstring& text : syntax.ExtractCitations(syntax.StripDelimiters(found->Text()))) {
            // The limit counts what the caller has already gathered: after 7 formatted citations,
            // 3 temporary ones are still resolved. The check comes before the server is asked, so
            // it isn't troubled for more.
            if (citations.size() >= kMostEditedReferences)
                return;
            // The exchange passes true for the first text and false for the ones after it, across
            // all matches. A text that the server can't resolve is left out without a message.
            if (WT::Citation citation;
                server->ResolveUnformatted(text, citation, sink.get(), std::exchange(isFirstCall, false)))
                citations.push_back(std::move(citation));
        }
    }
}

// Null unless one field is selected, and it holds one citation.
WT::CitationPtr singleSelectedCitation(WT::IDocument& document)
{
    const std::vector<WT::CitationPtr> fields = GetSelectedCitations(document);
    return fields.size() == 1 && fields.front()->GetData().size() == 1 ? fields.front() : nullptr;
}

} // namespace

void DoEditCitations()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    const WTSuspendBackgroundTasks suspended;
    EditedCitations citations(document);
    if (citations.size() == 0)
        RefuseCommand(LoadString(Text::NoCitations));

    CEditCitationDlg dialog(citations, {.editLibraryReferences = editLibraryReferences,
                                        .reformat = DoFormatBibliography,
                                        .formatBibliography = [&] { ConfigureBibliographyOf(document); },
                                        .exportLibrary = DoExportEmbeddedLibrary});
    // The dialog can have the document formatted while it is open, and the result comes later, so
    // each handled result refreshes it. The guard keeps a failure from passing through the signal.
    // With the dialog as its context, the connection also ends if DoModal throws.
    const QMetaObject::Connection following =
        QObject::connect(&FormatResultQueue::shared(), &FormatResultQueue::resultHandled, &dialog,
                         [&] { RunGuarded([&] { dialog.RefreshDlg(); }); });
    const DialogResult result = dialog.DoModal();
    QObject::disconnect(following);
    // On OK the edits are applied first, whatever the dialog did before; its own report counts
    // only when that call answers false. After a cancel neither is asked, and nothing is formatted
    // here.
    if (result == DialogResult::Ok && (citations.ApplyEditCitations() || dialog.hasAppliedEdits()))
        DoFormatBibliography();
}

void DoEditLibraryReferences()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    // The server has to be free, as it is needed both to resolve temporary citations and to edit
    // the references.
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    std::vector<WT::Citation> citations = GetSelectedFormattedCitations(*document);
    // Notes go out here so that they don't use up the ten places, and once more below for those
    // among the citations just resolved.
    ExcludeNoteCitations(citations);
    addTemporaryCitations(document, citations);
    ExcludeNoteCitations(citations);
    editLibraryReferences(std::move(citations));
}

bool HasSelectedCitations()
{
    // A query, so a missing document gives false instead of the message that
    // ValidateActiveDocument would show.
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    return document && !GetSelectedCitations(*document).empty();
}

std::optional<CitationFormat> GetSelectedFormat()
{
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    // Anything but one field with one citation gives no format, which is also when the commands
    // below change nothing.
    const WT::CitationPtr field = document ? singleSelectedCitation(*document) : nullptr;
    return field ? std::optional(FormatOf(field->GetData().front())) : std::nullopt;
}

namespace {

void changeSelectedCitation(const std::function<void(WT::Citation&)>& change)
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    const WTSuspendBackgroundTasks suspended;
    const WT::CitationPtr field = singleSelectedCitation(*document);
    if (!field)
        return;
    // The change is made on a copy, and the field gets it only by Update. The first element
    // exists, because singleSelectedCitation has checked for exactly one.
    std::vector<WT::Citation> citations = field->GetData();
    change(citations.front());
    // The edit lives to the end of the function, so the update and the formatting after it both
    // happen within it.
    const WT::stEdit edit(*document, WT::UndoName::EditCitations);
    field->Update(std::nullopt, std::move(citations));
    DoScanFormat(document, document->settings().GetLayoutSpec(), ScanFirst::Yes, WithFigures::Yes);
}

} // namespace

void DoSetFormatting(CitationFormat format)
{
    changeSelectedCitation([&](WT::Citation& citation) { SetFormat(citation, format); });
}

void DoToggleFormatting(CitationPart excluded)
{
    changeSelectedCitation([&](WT::Citation& citation) {
        // The reference picks one flag, and the other keeps its value. Excluding the author twice
        // turns ExcludeAuth from false to true and back.
        bool& flag = excluded == CitationPart::Author ? citation.ExcludeAuth : citation.ExcludeYear;
        flag = !flag;
    });
}
