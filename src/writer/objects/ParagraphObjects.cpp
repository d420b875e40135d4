/*
 * Presents the paragraphs, sections and notes of a document as collections and items. The
 * collections store only an extent, or a document and a note type, and count afresh on each call,
 * so they follow edits. Items differ in what they hold on to: a paragraph its mark, a note the
 * shared note of the model, a section only its number.
 */
#include "writer/objects/ParagraphObjects.h"

#include "writer/model/Fields.h"
#include "writer/model/Notes.h"
#include "writer/objects/RangeObject.h"
#include "writer/objects/StyleObjects.h"

namespace Writer {

namespace {

int lastPositionOf(Span span)
{
    // The last character inside the span: 4 to 9 gives 8. Using the end itself would count one
    // paragraph too many when a span stops right behind a paragraph's mark. For an empty span, 4
    // to 4, it stays at 4.
    return std::max(span.start, span.end - 1);
}

// It holds on to its mark, so it stays the same paragraph when text is put in front.
class ParagraphObject : public CBaseObject<Word::Paragraph> {
public:
    // The extent covers one character, the mark that ends the paragraph: for a paragraph from 10
    // to 25 that is 24 to 25.
    ParagraphObject(const Extent& story, int index)
        : m_mark(story.at({story.story().paragraph(index).end - 1, story.story().paragraph(index).end}))
    {
    }

    Word::RangePtr Range() override { return new RangeObject(m_mark.at(m_mark.story().paragraph(index()))); }
    Word::ParagraphPtr Previous() override
    {
        // The mark serves only as a way to the story here; the new object finds its own mark from
        // the index.
        return index() > 0 ? new ParagraphObject(m_mark, index() - 1) : nullptr;
    }
    Word::ParagraphFormatPtr Format() override { return Range()->ParagraphFormat(); }
    Word::StylePtr Style() override { return MakeParagraphStyle(m_mark); }
    void SetStyle(const Word::StylePtr& style) override { Range()->SetStyle(style); }

private:
    // Looked up on each call, since paragraphs added or removed in front shift the number.
    int index() const { return m_mark.story().paragraphIndexAt(m_mark.span().start); }

    Extent m_mark;
};

class ParagraphsObject : public CBaseObject<Word::Paragraphs> {
public:
    explicit ParagraphsObject(const Extent& extent) : m_extent(extent) {}

    int Count() override
    {
        // Paragraphs touched only in part count too: a span from inside paragraph 2 to inside
        // paragraph 4 gives 3. An empty span gives 1.
        return m_extent.story().paragraphIndexAt(lastPositionOf(m_extent.span())) - first() + 1;
    }
    Word::ParagraphPtr Item(int index) override
    {
        return new ParagraphObject(m_extent, first() + CheckedIndex(index, Count()));
    }
    // The pointer owns the new range, which is released once the reset is done.
    void Reset() override { Word::RangePtr(new RangeObject(m_extent))->ParagraphFormat()->Reset(); }

private:
    int first() const { return m_extent.story().paragraphIndexAt(m_extent.span().start); }

    Extent m_extent;
};

// It keeps a number and no place in the text, so after a section is added or removed in front it
// stands for another stretch.
class SectionObject : public CBaseObject<Word::Section> {
public:
    SectionObject(OpenDocumentPtr document, int index) : m_document(std::move(document)), m_index(index) {}

    // The number counts from 1 and runs through the whole document, not through the collection the
    // section came from.
    int Index() override { return m_index + 1; }
    Word::RangePtr Range() override
    {
        Story& story = m_document->content().mainText();
        return new RangeObject({m_document, story, story.division(m_index)});
    }

private:
    OpenDocumentPtr m_document;
    int m_index;
};

class SectionsObject : public CBaseObject<Word::Collection<Word::Section>> {
public:
    explicit SectionsObject(const Extent& extent) : m_extent(extent) {}

    int Count() override
    {
        return sectionAt(lastPositionOf(m_extent.span())) - sectionAt(m_extent.span().start) + 1;
    }
    Word::SectionPtr Item(int index) override
    {
        // Shifts an index within the extent to one within the document: in an extent that starts
        // in the third section, the first item has index 2.
        return new SectionObject(&m_extent.document(),
                                 sectionAt(m_extent.span().start) + CheckedIndex(index, Count()));
    }

private:
    int sectionAt(int position) const
    {
        const Story& story = m_extent.story();
        const Story& mainText = story.document().mainText();
        // Sections divide the main text alone, so a position in another story is swapped for the
        // place it hangs on: the reference of the note it is in, or else the story's anchor.
        // Without either, the first section is taken.
        if (&story != &mainText) {
            const auto note = NoteAt(story, position);
            const PieceNode* anchor = note ? note->reference : story.anchorInMainText();
            position = anchor ? PositionOf(anchor) : 0;
        }
        // The number of sections that end before the position is also the index, from 0, of the
        // one it lies in.
        return mainText.countsAt(position).divisions;
    }

    Extent m_extent;
};

class NoteObject : public CBaseObject<Word::Note> {
public:
    NoteObject(OpenDocumentPtr document, std::shared_ptr<Writer::Note> note)
        : m_document(std::move(document)), m_note(std::move(note))
    {
    }

    Word::RangePtr Range() override
    {
        const Document& content = m_document->content();
        return new RangeObject({m_document, content.notes(note().type), NoteText(content, note())});
    }
    Word::RangePtr Reference() override
    {
        // The reference is a single character in the main text, hence a span of one.
        const int position = PositionOf(note().reference);
        return new RangeObject({m_document, m_document->content().mainText(), {position, position + 1}});
    }

private:
    const Writer::Note& note() const
    {
        // A held note can have been deleted from the text meanwhile; this check comes before its
        // reference or text is looked up.
        if (!m_note->isPresent())
            ThrowDeleted();
        return *m_note;
    }

    OpenDocumentPtr m_document;
    std::shared_ptr<Writer::Note> m_note;
};

class NotesObject : public CBaseObject<Word::Notes> {
public:
    NotesObject(OpenDocumentPtr document, Word::StoryType type)
        : m_document(std::move(document)), m_type(type)
    {
    }

    // Each note is one division of the story that holds the notes of its type.
    int Count() override { return story().counts().divisions; }
    Word::NotePtr Item(int index) override
    {
        return new NoteObject(m_document, NoteNumbered(story(), CheckedIndex(index, Count())));
    }
    Word::NotePtr Add(const Word::RangePtr& range) override
    {
        // The range must be of this very document and in its main text, and neither of its ends
        // may lie in a field.
        const Extent& at = OwnObject<RangeObject>(range).extent();
        Document& content = m_document->content();
        // In a field, it would be gone with the next update.
        if (&at.document() != m_document.get() || &at.story() != &content.mainText() ||
            !FieldsAround(at.story(), at.span().start).empty() ||
            !FieldsAround(at.story(), at.span().end).empty())
            ThrowInvalidArgument();
        // Opened only after the checks, so a refused range leaves no undo step behind.
        const UndoStack::Step step = m_document->edit();
        return new NoteObject(m_document, InsertNote(content, m_type, at.span()));
    }

private:
    const Story& story() const { return m_document->content().notes(m_type); }

    OpenDocumentPtr m_document;
    Word::StoryType m_type;
};

} // namespace

Word::ParagraphsPtr MakeParagraphs(const Extent& extent)
{
    return new ParagraphsObject(extent);
}

Word::SectionsPtr MakeSections(const Extent& extent)
{
    return new SectionsObject(extent);
}

Word::NotesPtr MakeNotes(OpenDocumentPtr document, Word::StoryType type)
{
    return new NotesObject(std::move(document), type);
}

} // namespace Writer
