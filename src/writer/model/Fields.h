#pragma once

#include "writer/model/Editing.h"
#include "writer/model/FieldCode.h"

// Making and changing fields. Those passed in must be present.
namespace Writer {

Word::FieldType TypeOf(const Field& field);
std::wstring KeywordOf(const Field& field);
FieldCode CodeOf(const Field& field);
// From the innermost outwards.
std::vector<std::shared_ptr<Field>> FieldsAround(const Story& story, int position);
std::vector<std::shared_ptr<Field>> FieldsBeginningIn(const Story& story, Span span);
// Widens a span until it cuts through no field.
Span WithWholeFields(const Story& story, Span span);

// Appends the pieces of a new field. Without a result it has no separator.
std::shared_ptr<Field> AppendField(std::vector<Piece>& pieces, const Surroundings& around,
                                   std::wstring_view code, std::optional<std::wstring_view> result);
// Puts a field in the place of the span, with the result that its code gives.
std::shared_ptr<Field> AddField(Story& story, Span span, std::wstring_view code);
// Makes the span's text the result of a HYPERLINK field.
std::shared_ptr<Field> AddHyperlink(Story& story, Span span, std::wstring_view address);

// Gives the field a separator if it has none, and answers with its result.
Span OpenResult(Field& field);
// Changes nothing when the result shows that text already.
void SetResultText(Field& field, std::wstring_view text);
void UpdateField(Field& field);
void UnlinkField(Field& field);

} // namespace Writer
