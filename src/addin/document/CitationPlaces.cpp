#include "addin/document/CitationPlaces.h"

#include "addin/document/Fields.h"
#include "addin/document/Guards.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace WT {
namespace {

// Citations side by side, their fields touching, are one group, as the format reads them, up to what a group
// holds; a note among them ends it.
using Group = std::vector<CitationPtr>;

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

bool holdsNote(const std::vector<Citation>& citations)
{
    return std::ranges::any_of(citations, [](const Citation& citation) { return !citation.Note.empty(); });
}

// Those that can go into a note, by the group that each goes into one with.
std::vector<Group> groupsInText(IDocument& document)
{
    std::vector<Group> found;
    std::optional<FieldsOfText> fields;
    int openEnd = -1; // Where the last group ends, if another citation may join it.
    std::size_t groupSize = 0;
    for (const CitationPtr& citation : document.GetCitations()) {
        const Word::RangePtr range = citation->GetRange();
        if (range->StoryType() != Word::StoryType::MainText || !citesWorks(citation->GetData())) {
            openEnd = -1;
            continue;
        }
        if (!fields)
            fields.emplace(document);
        if (fields->around(range->End())) {
            openEnd = -1;
            continue;
        }
        const std::vector<Citation>& citations = citation->GetData();
        if (range->Start() != openEnd || groupSize + citations.size() > kMaxCitationsInGroup) {
            found.emplace_back();
            groupSize = 0;
        }
        found.back().push_back(citation);
        groupSize += citations.size();
        openEnd = holdsNote(citations) ? -1 : range->End();
    }
    return found;
}

// The citations of the footnotes, by start, each with its end.
using NotedCitations = std::map<int, std::pair<int, CitationPtr>>;

NotedCitations citationsInNotes(IDocument& document)
{
    NotedCitations inNotes;
    for (const CitationPtr& citation : document.GetCitations()) {
        if (const Word::RangePtr range = citation->GetRange();
            range->StoryType() == Word::StoryType::Footnotes)
            inNotes.emplace(range->Start(), std::pair(range->End(), citation));
    }
    return inNotes;
}

// Where the note holds a group of citations and nothing else, the citation that ends it.
CitationPtr groupEndingNote(const NotedCitations& inNotes, const Word::NotePtr& note)
{
    const Word::RangePtr text = note->Range();
    const int end = text->End();
    CitationPtr last;
    for (int at = text->Start(); at < end;) {
        const auto next = inNotes.find(at);
        if (next == inNotes.end() || (last && holdsNote(last->GetData())) ||
            !citesWorks(next->second.second->GetData()))
            return nullptr;
        std::tie(at, last) = next->second;
    }
    return last;
}

// Footnotes that hold a group of citations and nothing else.
std::vector<Word::NotePtr> notesOfCitations(IDocument& document)
{
    std::vector<Word::NotePtr> found;
    const NotedCitations inNotes = citationsInNotes(document);
    if (inNotes.empty())
        return found;
    for (const Word::NotePtr& note : document.GetWordDocument()->Footnotes()->Items())
        if (groupEndingNote(inNotes, note))
            found.push_back(note);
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
bool moveIntoNote(IDocument& document, const Group& group)
{
    const Word::RangePtr last = group.back()->GetRange();
    const int start = group.front()->GetRange()->Start(), end = last->End();
    const Word::RangePtr cited = RangeAt(last, start, end);
    const bool caretBehind = caretAt(document, last, end);
    Word::NotePtr note;
    try {
        note = document.GetWordDocument()->Footnotes()->Add(EndOf(last));
    } catch (const Word::Error&) {
        return false;
    }
    note->Range()->SetFormattedText(cited);
    // The blank that parted the citation from the word before it goes with it: "birds¹ sing".
    const std::wstring before = textBetween(cited, std::max(start - 2, 0), start);
    if (before.size() == 2 && before[1] == L' ' && !std::iswspace(before[0]))
        cited->SetStart(start - 1);
    cited->Delete();
    if (caretBehind) {
        const int behind = note->Reference()->End();
        document.GetSelection()->SetRange(behind, behind);
    }
    return true;
}

void moveIntoText(IDocument& document, const Word::NotePtr& note)
{
    const Word::RangePtr mark = note->Reference();
    const int start = mark->Start();
    const bool caretBehind = caretAt(document, mark, mark->End());
    Word::RangePtr at = StartOf(mark);
    const std::wstring before = textBetween(mark, std::max(start - 1, 0), start);
    if (!before.empty() && !std::iswspace(before[0]) &&
        std::wstring_view(L"([{“‘\"'").find(before[0]) == std::wstring_view::npos) {
        at->InsertBefore(L" ");
        at = EndOf(at);
    }
    at->SetFormattedText(note->Range());
    mark->Delete();
    if (caretBehind)
        document.GetSelection()->SetRange(at->End(), at->End());
}

} // namespace

bool HasMisplacedCitations(IDocument& document, CitationPlace place)
{
    switch (place) {
    case CitationPlace::Notes: return !groupsInText(document).empty();
    case CitationPlace::Text:
        return document.settings().notesMadeForCitations.Exists() && !notesOfCitations(document).empty();
    case CitationPlace::Unsaid: return false;
    }
    return false;
}

void PlaceCitations(IDocument& document, CitationPlace place)
{
    const stEdit edit(document, UndoName::FormatBibliography);
    // From the last, so that a citation's mark never stands between two that are still to move.
    if (place == CitationPlace::Notes) {
        const std::vector<Group> groups = groupsInText(document);
        bool made = false;
        for (auto group = groups.rbegin(); group != groups.rend(); ++group)
            made = moveIntoNote(document, *group) || made;
        // Only notes that it made are taken back into the text by a style that cites there.
        if (made)
            document.settings().notesMadeForCitations.SetValue("1");
    } else {
        const std::vector<Word::NotePtr> notes = notesOfCitations(document);
        for (auto note = notes.rbegin(); note != notes.rend(); ++note)
            moveIntoText(document, *note);
        document.settings().notesMadeForCitations.Delete();
    }
}

CitationPtr CitationOfNoteBehind(IDocument& document)
{
    const Word::SelectionPtr selection = document.GetSelection();
    const int caret = selection->Start();
    if (caret == 0 || selection->End() != caret || !document.settings().notesMadeForCitations.Exists())
        return nullptr;
    const Word::RangePtr range = selection->Range();
    if (range->StoryType() != Word::StoryType::MainText || textBetween(range, caret - 1, caret) != L"\x02")
        return nullptr;
    for (const Word::NotePtr& note : document.GetWordDocument()->Footnotes()->Items())
        if (note->Reference()->End() == caret)
            return groupEndingNote(citationsInNotes(document), note);
    return nullptr;
}

} // namespace WT
