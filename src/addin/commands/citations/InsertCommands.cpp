#include "addin/commands/citations/InsertCommands.h"
#include "addin/prefs/AddinBuild.h"

#include "addin/commands/Preconditions.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/commands/citations/SelectedCitations.h"
#include "addin/commands/format/FigureLayout.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/dialogs/CEditNoteDlg.h"
#include "addin/dialogs/search/CCitationSearchDlg.h"
#include "addin/dialogs/search/CFigureSearchDlg.h"
#include "addin/document/CitationPlaces.h"
#include "addin/document/Fields.h"
#include "addin/document/WTProgress.h"
#include "addin/document/figures/Figures.h"
#include "citation/UnformattedSpec.h"

namespace {

enum class Text {
    InReferenceList = 22035,
    WrongStory = 22036,
    NothingSelected = 22041,
    InCitation = 22055,
    InField = 22056,
    WrongView = 22061,
};

enum class InsideCitation { Allowed, Refused };
enum class Place { AfterSelection, AtSelection };

constexpr Word::StoryType kCitingStories[] = {Word::StoryType::MainText, Word::StoryType::Footnotes,
                                              Word::StoryType::ClosingNotes, Word::StoryType::TextFrame};
constexpr Word::Information kForeignPlaces[] = {
    Word::Information::InBibliography, Word::Information::InCitation, Word::Information::InContentControl};

bool overlapsField(const Word::RangePtr& range)
{
    const int start = range->Start(), end = range->End();
    return std::ranges::any_of(WholeStoryOf(range)->Fields()->Items(), [&](const Word::FieldPtr& field) {
        const Word::RangePtr whole = MakeFieldRange(field);
        return start < whole->End() && whole->Start() < end;
    });
}

// Answers with the active document.
WT::DocumentPtr ValidateInsertPoint(InsideCitation insideCitation)
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    const Word::RangePtr range = document->GetSelection()->Range();
    if (std::ranges::count(kCitingStories, range->StoryType()) == 0)
        RefuseCommand(LoadString(Text::WrongStory));
    if (document->GetWordDocument()->ActiveWindow()->View()->Type() >= Word::ViewType::Reading)
        RefuseCommand(LoadString(Text::WrongView));
    if (document->referenceLists().RangeInReferenceList(range))
        RefuseCommand(LoadString(Text::InReferenceList));
    if (GetEnclosingCitation(*document)) {
        if (insideCitation == InsideCitation::Refused)
            RefuseCommand(LoadString(Text::InCitation));
    } else if (overlapsField(range) ||
               (CurrentAddinBuild().refusesInFields &&
                std::ranges::any_of(kForeignPlaces, [&](auto place) { return range->Information(place); }))) {
        RefuseCommand(LoadString(Text::InField));
    }
    return document;
}

bool isNote(const WT::Citation& citation)
{
    return !citation.Note.empty();
}

// The citation that new references join: the one that the caret is in, or the one of the note whose mark it
// stands behind. Null where they begin a citation of their own.
WT::CitationPtr citationJoined(WT::IDocument& document)
{
    WT::CitationPtr joined = GetEnclosingCitation(document);
    if (!joined)
        joined = WT::CitationOfNoteBehind(document);
    return joined && !isNote(joined->GetData().front()) ? joined : nullptr;
}

// How many citations new ones would join.
int citationsAtSelection(WT::IDocument& document)
{
    const WT::CitationPtr joined = citationJoined(document);
    return joined ? static_cast<int>(joined->GetData().size()) : 0;
}

// A paragraph selected with its mark, as a triple click selects it, keeps the mark: a citation that takes the
// selection's place stands in that paragraph, and one or a figure that follows it ends the paragraph.
void leaveOutParagraphMarks(const Word::SelectionPtr& selection)
{
    const std::wstring text = selection->Text();
    const auto marks =
        std::distance(text.rbegin(),
                      std::ranges::find_if(text.rbegin(), text.rend(), [](wchar_t c) { return c != L'\r'; }));
    if (marks > 0)
        selection->SetRange(selection->Start(), selection->End() - static_cast<int>(marks));
}

void moveBehindSelectedText(const Word::SelectionPtr& selection)
{
    const std::wstring text = selection->Text();
    selection->Collapse(Word::CollapseDirection::End);
    if (!text.empty() && std::wstring_view(L"\n\r\t ").find(text.back()) == std::wstring_view::npos)
        selection->TypeText(L" ");
}

void insertGroup(WT::IDocument& document, std::vector<WT::Citation> citations, Place place)
{
    // A note is never merged with references.
    if (const WT::CitationPtr joined = citationJoined(document); joined && !isNote(citations.front())) {
        citations.insert(citations.begin(), joined->GetData().begin(), joined->GetData().end());
        joined->Update(WT::MakeUnformatted(citations), citations);
        return;
    }
    const WT::CitationPtr enclosing = GetEnclosingCitation(document);
    const Word::SelectionPtr selection = document.GetSelection();
    if (enclosing) {
        EndOf(enclosing->GetRange())->Select();
    } else {
        leaveOutParagraphMarks(selection);
        if (place == Place::AfterSelection)
            moveBehindSelectedText(selection);
    }
    document.InsertCitationGroup(selection->Range(), WT::MakeUnformatted(citations), citations);
    selection->Collapse(Word::CollapseDirection::End);
}

void DoInsertCitations(const WT::DocumentPtr& document, std::vector<WT::Citation> citations, Place place,
                       WT::UndoName undoName)
{
    if (citations.empty())
        return;
    {
        const WT::stEdit edit(*document, undoName);
        insertGroup(*document, std::move(citations), place);
    }
    // In a step of its own, that of any format: moving the citation into a note is part of it.
    TriggerLiveFormatting(document);
}

// The desktop application's command carries one more record than a group holds where more were selected:
// the one question, of how many to take, is the add-in's, which knows how many the citation at the caret has
// room for.
void insertSelectedCitations(std::wstring_view chosen = {})
{
    const WT::DocumentPtr document = ValidateInsertPoint(InsideCitation::Allowed);
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    // They join the citation that the caret is in, which takes only what fits.
    const int citationsInGroup = citationsAtSelection(*document);
    if (!PreflightMaxCitationsInGroup(citationsInGroup, "Move the cursor out of it to begin another."))
        return;
    std::vector<WT::Citation> citations = WT::IServer::CreateInstance()->GetSelectedRefs(chosen);
    if (citations.empty())
        RefuseCommand(LoadString(Text::NothingSelected));
    if (const int room = WT::kMaxCitationsInGroup - citationsInGroup; std::ssize(citations) > room) {
        if (!ConfirmFewerCitations(room))
            return;
        citations.resize(room);
    }
    DoInsertCitations(document, std::move(citations), Place::AtSelection,
                      WT::UndoName::InsertSelectedCitations);
}

} // namespace

void DoFindCitations()
{
    const WT::DocumentPtr document = ValidateInsertPoint(InsideCitation::Allowed);
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    const int citationsInGroup = citationsAtSelection(*document);
    if (!ValidateOpenLibraries(*WT::IServer::CreateInstance()) ||
        !PreflightMaxCitationsInGroup(citationsInGroup, "Move the cursor out of it to begin another."))
        return;
    CCitationSearchDlg dialog(citationsInGroup);
    dialog.setQuery(GetQueryFromSelection(*document));
    if (dialog.DoModal() == DialogResult::Ok)
        DoInsertCitations(document, dialog.citations(), Place::AfterSelection, WT::UndoName::InsertCitation);
}

void DoInsertSelectedCitations()
{
    insertSelectedCitations();
}

void DoInsertSelectedCitationsFromQM(std::wstring_view chosen)
{
    insertSelectedCitations(chosen);
}

void DoInsertNote()
{
    const WT::DocumentPtr document = ValidateInsertPoint(InsideCitation::Allowed);
    const WTSuspendBackgroundTasks suspended;
    if (CEditNoteDlg dialog; dialog.DoModal() == DialogResult::Ok)
        DoInsertCitations(document, {{.Note = dialog.noteText()}}, Place::AtSelection,
                          WT::UndoName::InsertNote);
}

void DoInsertFigure()
{
    const WT::DocumentPtr document = ValidateInsertPoint(InsideCitation::Refused);
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    if (!ValidateOpenLibraries(*WT::IServer::CreateInstance()))
        return;
    CFigureSearchDlg dialog;
    dialog.setQuery(GetQueryFromSelection(*document));
    if (dialog.DoModal() != DialogResult::Ok)
        return;
    if (const std::optional<WT::FigureLayoutSpec> layout = GetFigureLayout(document)) {
        const WT::stWordWaitCursor cursor;
        const WTProgress::Meter meter;
        const WT::stEdit edit(*document, WT::UndoName::InsertFigure);
        leaveOutParagraphMarks(document->GetSelection());
        DoInsertFigures(*document, dialog.figures(), *layout);
        FormatFigures(*document, *layout, RebuildCaptions::No);
    }
}
