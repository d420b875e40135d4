#pragma once

#include "writer/model/Story.h"

// A note is a division of its story, where the notes stand in the order of their references.
namespace Writer {

// Null when there is none. The index counts from 0.
std::shared_ptr<Note> NoteNumbered(const Story& notes, int index);
std::shared_ptr<Note> NoteAt(const Story& notes, int position);
// With its number and its last paragraph mark.
Span WholeNote(const Document& document, const Note& note);
// Without those, and without the blank after the number.
Span NoteText(const Document& document, const Note& note);

// Puts a reference in the place of a span of the main text, and makes its note, which has no text yet.
std::shared_ptr<Note> InsertNote(Document& document, Word::StoryType type, Span span);
// Makes the text for a note whose reference has just been inserted: `pieces`, which end in a mark.
void AddNoteText(Document& document, const std::shared_ptr<Note>& note, std::vector<Piece> pieces);
void RemoveNoteText(Document& document, const Note& note);
// The container of a new note's paragraphs.
ContainerPtr NewNoteContainer();

} // namespace Writer
