/*
 * Lists a document's citations in reading order and marks which ones carry on the group before
 * them. fieldsInReadingOrder places the fields through NoteInfoCache, which gives one in a note
 * the position of the note's mark, and sorts them; BuildCitationList then spreads them into single
 * citations. Grouping looks back at the previous field, so it depends on that sort.
 */
#include "addin/document/CitationList.h"

#include "addin/document/Fields.h"
#include "addin/document/IDocument.h"
#include "addin/document/WTProgress.h"

namespace WT {

namespace {

enum class Text { CollectingCitations = 22009 };
constexpr int kShareOfProgress = 20;

struct PlacedField {
    CitationPtr citation;
    int position = 0;
    FootnoteInfo footnote = FootnoteInfo::NotInNote;
    int noteId = 0;
    int sectionId = 1;
    std::size_t found = 0; // Keeps the order of those at one position.
};

// Tells in which note a field stands, by a search instead of a walk over the notes.
class NoteInfoCache {
public:
    explicit NoteInfoCache(const Word::DocumentPtr& document)
        : m_footnotes(read(document->Footnotes())), m_closingNotes(read(document->ClosingNotes()))
    {
    }

    PlacedField CalcNoteInfo(const CitationPtr& citation) const
    {
        const Word::RangePtr result = citation->GetField()->Result();
        const Word::StoryType story = result->StoryType();
        const auto& notes = story == Word::StoryType::Footnotes ? m_footnotes : m_closingNotes;
        // Finds the first note that starts at or after the result; the one before it holds the
        // field. With notes starting at 0, 40 and 90, a result at 55 finds 90, so the field is in
        // the second note and its noteId is 2.
        const auto next = std::ranges::lower_bound(notes, result->Start(), {}, &Note::textStart);
        if ((story != Word::StoryType::Footnotes && story != Word::StoryType::ClosingNotes) ||
            next == notes.begin()) {
            // A text box is read where it stands in the text, as a note is at its mark.
            const Word::RangePtr anchor = story == Word::StoryType::TextFrame ? result->Anchor() : nullptr;
            // Outside a note, noteId holds the story type instead of a note's number.
            return {citation, anchor ? anchor->Start() : result->Start(), FootnoteInfo::NotInNote,
                    static_cast<int>(story)};
        }

        const Note& note = *std::prev(next);
        const Word::RangePtr whole = citation->GetRange();
        // StartOf moves the range and returns the distance, so -1 means that a single character
        // parts the citation from the start of its sentence, which still counts as the start.
        const bool isAtStart = whole->Start() == note.textStart || whole->StartOf(Word::Unit::Sentence) == -1;
        return {citation, note.referenceStart,
                isAtStart ? FootnoteInfo::AtStartOfNote : FootnoteInfo::InsideNote,
                static_cast<int>(next - notes.begin())};
    }

private:
    struct Note {
        int textStart, referenceStart;
    };

    // The binary search needs the notes by ascending textStart, so the collection must come in
    // that order.
    static std::vector<Note> read(const Word::NotesPtr& collection)
    {
        std::vector<Note> notes;
        for (const Word::NotePtr& note : collection->Items())
            notes.push_back({note->Range()->Start(), note->Reference()->Start()});
        return notes;
    }

    std::vector<Note> m_footnotes, m_closingNotes;
};

std::vector<PlacedField> fieldsInReadingOrder(IDocument& document)
{
    const NoteInfoCache notes(document.GetWordDocument());
    const bool hasSections = document.GetWordDocument()->Sections()->Count() > 1;
    std::vector<PlacedField> fields;
    for (const CitationPtr& citation : document.GetCitations()) {
        fields.push_back(notes.CalcNoteInfo(citation));
        fields.back().found = fields.size();
        if (hasSections)
            fields.back().sectionId = citation->GetField()->Result()->Sections()->First()->Index();
    }
    std::ranges::sort(fields, {},
                      [](const PlacedField& field) { return std::pair(field.position, field.found); });
    return fields;
}

// Positions count anew in each story, so equal numbers alone could join fields of different
// stories; InRange rules that out.
bool touches(const Word::RangePtr& previous, const Word::RangePtr& range)
{
    return previous && previous->End() == range->Start() && range->InRange(WholeStoryOf(previous));
}

} // namespace

CitationList BuildCitationList(IDocument& document)
{
    const std::vector<PlacedField> fields = fieldsInReadingOrder(document);
    WTProgress::Begin(LoadString(Text::CollectingCitations), fields.size(), 0, kShareOfProgress);

    CitationList list;
    Word::RangePtr openGroup; // The previous field, if another may join it.
    std::size_t groupSize = 0;
    for (const PlacedField& field : fields) {
        WTProgress::Step();
        const Word::RangePtr range = field.citation->GetRange();
        const std::vector<Citation>& citations = field.citation->GetData();
        // The limit is tested for the field as a whole: with 3 citations in the group and 2 in the
        // field, either the group grows to 5 or the field opens a new one of 2.
        bool continues = touches(openGroup, range) && groupSize + citations.size() <= kMaxCitationsInGroup;
        groupSize = (continues ? groupSize : 0) + citations.size();
        bool noted = false;
        for (const Citation& citation : citations) {
            noted |= !citation.Note.empty();
            // noted is already set here, so a citation with a note, and those after it in the
            // field, don't continue a group. Of A, B with a note and C, only A can.
            list.push_back({field.citation,
                            {citation, field.footnote, continues && !noted, field.noteId, field.sectionId}});
            continues = true;
        }
        openGroup = noted ? nullptr : range;
    }
    return list;
}

} // namespace WT
