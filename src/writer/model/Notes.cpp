/*
 * Finds, makes and removes the text of notes. Each note's last mark carries the note and closes
 * its division, so counting divisions leads from a position to a note. A new note gets its
 * reference first, whose position then decides where its text goes.
 */
#include "writer/model/Notes.h"

#include "writer/model/Document.h"
#include "writer/model/Editing.h"

namespace Writer {

using Kind = Piece::Kind;

std::shared_ptr<Note> NoteNumbered(const Story& notes, int index)
{
    if (index < 0 || index >= notes.counts().divisions)
        return nullptr;
    return notes.pieceAt(notes.division(index).end - 1)->item.note;
}

std::shared_ptr<Note> NoteAt(const Story& notes, int position)
{
    // The divisions that end before the position give the index. Behind the last note it equals
    // their number, and the answer is null.
    return NoteNumbered(notes, notes.countsAt(position).divisions);
}

Span WholeNote(const Document& document, const Note& note)
{
    return document.notes(note.type).division(note.number() - 1);
}

Span NoteText(const Document& document, const Note& note)
{
    const Story& story = document.notes(note.type);
    Span text = WholeNote(document, note);
    --text.end;
    // The number takes one position and a blank behind it another: a whole note from 10 to 15 with
    // both has its text from 12 to 14.
    if (story.pieceAt(text.start)->item.kind == Kind::NoteNumber) {
        const wchar_t following = story.pieceAt(++text.start)->item.text.front();
        text.start += following == L' ' || following == L'\t';
    }
    return text;
}

// It has no markup: that is written from the note's id.
ContainerPtr NewNoteContainer()
{
    return std::make_shared<Container>(Container{.kind = Container::Kind::Note});
}

std::shared_ptr<Note> InsertNote(Document& document, Word::StoryType type, Span span)
{
    const UndoStack::Step step(document.undoStack(), {});
    const auto note = std::make_shared<Note>(Note{.type = type, .id = document.newId()});
    const CharacterFormatPtr raised = std::make_shared<CharacterFormat>(
        CharacterFormat{.style = document.styles().standard(StyleSheet::Standard::FootnoteReference).id});

    Surroundings around(document.mainText(), span);
    Piece reference = around.piece(Kind::NoteReference);
    reference.format = raised;
    reference.note = note;
    // The reference must be in the main text before AddNoteText asks for its position.
    Replace(document.mainText(), span, {std::move(reference)});

    around.format = PlainCharacters();
    around.container = nullptr;
    around.paragraph = std::make_shared<ParagraphFormat>(
        ParagraphFormat{.style = document.styles().standard(StyleSheet::Standard::FootnoteText).id});
    around.paragraphContainer = NewNoteContainer();
    std::vector<Piece> pieces{around.piece(Kind::NoteNumber)};
    pieces.front().format = raised;
    // The pieces have to end in a mark, since AddNoteText attaches the note to the last one.
    around.appendText(pieces, L" \r");
    AddNoteText(document, note, std::move(pieces));
    return note;
}

void AddNoteText(Document& document, const std::shared_ptr<Note>& note, std::vector<Piece> pieces)
{
    Story& story = document.notes(note->type);
    const int reference = PositionOf(note->reference);
    int index = 0;
    // Finds the first note whose reference doesn't come before the new one. With references at 5,
    // 20 and 40 and a new one at 30, the index ends at 2, between the second and third.
    for (int beyond = story.counts().divisions; index < beyond;) {
        const int middle = (index + beyond) / 2;
        if (PositionOf(NoteNumbered(story, middle)->reference) < reference)
            index = middle + 1;
        else
            beyond = middle;
    }

    // Right behind the previous note's mark, or behind the separators that come before all notes.
    const int position = index > 0 ? story.division(index - 1).end : 0;
    Excerpt excerpt = story.excerpt(Span::at(position));
    // Points without length at this position may already belong to the next note. The new text
    // goes in front of the first of those, or it would split them from their paragraph.
    const auto ofNextNote = std::ranges::find_if(excerpt.before, [](const Piece& piece) {
        return piece.level != Piece::Level::BetweenParagraphs || piece.container;
    });
    pieces.back().note = note;
    int length = 0;
    for (const Piece& piece : pieces)
        length += piece.length();
    excerpt.before.insert(ofNextNote, pieces.begin(), pieces.end());
    story.commit(std::move(excerpt), {{position, 0, length}});
}

void RemoveNoteText(Document& document, const Note& note)
{
    Story& story = document.notes(note.type);
    const Span whole = WholeNote(document, note);
    Excerpt excerpt = story.excerpt(whole);
    excerpt.inside.clear();
    // Points inside the note's first paragraph go with it, while those between paragraphs stay.
    std::erase_if(excerpt.before,
                  [](const Piece& piece) { return piece.level != Piece::Level::BetweenParagraphs; });
    story.commit(std::move(excerpt), {{whole.start, whole.length(), 0}});
}

} // namespace Writer
