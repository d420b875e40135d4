/*
 * Declares the factories for collections of paragraphs, sections and notes, the notes chosen by
 * story type.
 */
#pragma once

#include "writer/objects/Extent.h"

namespace Writer {

Word::ParagraphsPtr MakeParagraphs(const Extent& extent);
Word::SectionsPtr MakeSections(const Extent& extent);
Word::NotesPtr MakeNotes(OpenDocumentPtr document, Word::StoryType type);

} // namespace Writer
