#pragma once

#include "writer/model/Story.h"

// Captions, numbered by SEQ fields, and the fields that refer to them. Where a field made elsewhere asks for
// what we can't compute (chapter numbers, pages), its result is left as it is.
namespace Writer {

// Adds a caption paragraph below the paragraph that holds the position.
void InsertCaption(Story& story, int position, Word::CaptionLabel label);
void Renumber(Story& story, std::wstring_view label);

// Bookmarks label and number of a caption of the main text, counted from 0, and puts a REF field to them in
// the place of the span. Null when there is no such caption.
std::shared_ptr<Field> InsertCrossReference(Story& story, Span span, Word::CaptionLabel label, int caption);
void UpdateCrossReference(Field& field);

bool IsTableOfFigures(const Field& field);
std::shared_ptr<Field> AddTableOfFigures(Story& story, Span span);
void UpdateTableOfFigures(Field& field);

} // namespace Writer
