#pragma once

#include "writer/model/Story.h"

#include <optional>

// Reading a story as text.
namespace Writer {

// One character for each position.
std::wstring RawText(const Story& story, Span span);
// Without field characters, and without the codes of the fields that begin in the span.
std::wstring ShownText(const Story& story, Span span);

// The first `open` in the shown text, up to the first `close` after it.
std::optional<Span> FindDelimited(const Story& story, Span within, std::wstring_view open,
                                  std::wstring_view close);

// The start of the unit that the position lies in.
int UnitStart(const Story& story, int position, Word::Unit unit);
// The start of the next one; the story's end after the last.
int UnitEnd(const Story& story, int position, Word::Unit unit);

} // namespace Writer
