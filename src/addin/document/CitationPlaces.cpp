#include "addin/document/CitationPlaces.h"

#include "addin/document/Fields.h"
#include "addin/document/Guards.h"

#include <algorithm>
#include <map>
#include <optional>

namespace WT {
namespace {

// A footnote that holds one citation and nothing else, and that citation.
struct CitingNote {
    Word::NotePtr note;
    CitationPtr citation;
};

// One that a note could stand for: it shows a work, and isn't part of a sentence.
bool citesWorks(const std::vector<Citation>& citations)
{
    const bool shown = std::ranges::any_of(
        citations, [](const Citation& citation) { return citation.Note.empty() && !citation.Hidden; });
    return shown && std::ranges::none_of(citations, &Citation::AuthorYear);
}

// Where a field of the main text stands around the place, as one does around a citation in another field's
// result, no note can be made: the field's next update would take it away.
class FieldsOfText {
public:
    explicit FieldsOfText(IDocument& document)
    {
        for (const Word::FieldPtr& field : document.GetWordDocument()->Content()->Fields()->Items()) {
            const Word::RangePtr whole = MakeFieldRange(field);
            m_spans.emplace_back(whole->Start(), whole->End());
        }
        std::ranges::sort(m_spans);
        int reach = 0;
        for (auto& [start, end] : m_spans)
            end = reach = std::max(reach, end);
    }

    bool around(int position) const
    {
        const auto after = std::ranges::lower_bound(m_spans, std::pair(position, 0));
        return after != m_spans.begin() && std::prev(after)->second > position;
    }

private:
    std::vector<std::pair<int, int>> m_spans; // By start, each with the furthest end of those up to it.
};

// Those that can go into a note.
std::vector<CitationPtr> citationsInText(IDocument& document)
{
    std::vector<CitationPtr> found;
    std::optional<FieldsOfText> fields;
    for (const CitationPtr& citation : document.GetCitations()) {
        const Word::RangePtr range = citation->GetRange();
        if (range->StoryType() != Word::StoryType::MainText || !citesWorks(citation->GetData()))
            continue;
        if (!fields)
            fields.emplace(document);
        if (!fields->around(range->End()))
            found.push_back(citation);
    }
    return found;
}

std::vector<CitingNote> notesOfOneCitation(IDocument& document)
{
    std::map<std::pair<int, int>, CitationPtr> inNotes; // By start and end.
    for (const CitationPtr& citation : document.GetCitations()) {
        if (const Word::RangePtr range = citation->GetRange();
            range->StoryType() == Word::StoryType::Footnotes)
            inNotes.emplace(std::pair(range->Start(), range->End()), citation);
    }
    std::vector<CitingNote> found;
    if (inNotes.empty())
        return found;
    for (const Word::NotePtr& note : document.GetWordDocument()->Footnotes()->Items()) {
        const Word::RangePtr text = note->Range();
        const auto only = inNotes.find({text->Start(), text->End()});
        if (only != inNotes.end() && citesWorks(only->second->GetData()))
            found.push_back({note, only->second});
    }
    return found;
}

std::wstring textBetween(const Word::RangePtr& story, int start, int end)
{
    return start < end ? RangeAt(story, start, end)->Text() : std::wstring();
}

bool caretAt(IDocument& document, const Word::RangePtr& range, int position)
{
    const Word::SelectionPtr selection = document.GetSelection();
    return selection->Start() == position && selection->End() == position &&
           selection->Range()->StoryType() == range->StoryType();
}

// False when no note could be made there.
bool moveIntoNote(IDocument& document, const CitationPtr& citation)
{
    const Word::RangePtr field = citation->GetRange();
    const int start = field->Start(), end = field->End();
    const bool caretBehind = caretAt(document, field, end);
    Word::NotePtr note;
    try {
        note = document.GetWordDocument()->Footnotes()->Add(EndOf(field));
    } catch (const Word::Error&) {
        return false;
    }
    note->Range()->SetFormattedText(field);
    // The blank that parted the citation from the word before it goes with it: "birds¹ sing".
    const std::wstring before = textBetween(field, std::max(start - 2, 0), start);
    if (before.size() == 2 && before[1] == L' ' && !std::iswspace(before[0]))
        field->SetStart(start - 1);
    field->Delete();
    if (caretBehind) {
        const int behind = note->Reference()->End();
        document.GetSelection()->SetRange(behind, behind);
    }
    return true;
}

void moveIntoText(IDocument& document, const CitingNote& cited)
{
    const Word::RangePtr mark = cited.note->Reference();
    const int start = mark->Start();
    const bool caretBehind = caretAt(document, mark, mark->End());
    Word::RangePtr at = StartOf(mark);
    const std::wstring before = textBetween(mark, std::max(start - 1, 0), start);
    if (!before.empty() && !std::iswspace(before[0]) &&
        std::wstring_view(L"([{“‘\"'").find(before[0]) == std::wstring_view::npos) {
        at->InsertBefore(L" ");
        at = EndOf(at);
    }
    at->SetFormattedText(cited.citation->GetRange());
    mark->Delete();
    if (caretBehind)
        document.GetSelection()->SetRange(at->End(), at->End());
}

} // namespace

bool HasMisplacedCitations(IDocument& document, CitationPlace place)
{
    switch (place) {
    case CitationPlace::Notes: return !citationsInText(document).empty();
    case CitationPlace::Text:
        return document.settings().notesMadeForCitations.Exists() && !notesOfOneCitation(document).empty();
    case CitationPlace::Unsaid: return false;
    }
    return false;
}

void PlaceCitations(IDocument& document, CitationPlace place)
{
    const stEdit edit(document, UndoName::FormatBibliography);
    // From the last, so that a citation's mark never stands between two that are still to move.
    if (place == CitationPlace::Notes) {
        std::vector<CitationPtr> citations = citationsInText(document);
        bool made = false;
        for (auto citation = citations.rbegin(); citation != citations.rend(); ++citation)
            made = moveIntoNote(document, *citation) || made;
        // Only notes that it made are taken back into the text by a style that cites there.
        if (made)
            document.settings().notesMadeForCitations.SetValue("1");
    } else {
        std::vector<CitingNote> notes = notesOfOneCitation(document);
        for (auto note = notes.rbegin(); note != notes.rend(); ++note)
            moveIntoText(document, *note);
        document.settings().notesMadeForCitations.Delete();
    }
}

} // namespace WT
