#pragma once

#include "writer/objects/RangeObject.h"

namespace Writer {

// Those of a range follow the range as it is moved.
Word::FontPtr MakeFont(CBasePtr<RangeObject> range);
Word::FontPtr MakeFont(OpenDocumentPtr document, const Style& style);
Word::ParagraphFormatPtr MakeParagraphFormat(CBasePtr<RangeObject> range);
Word::ParagraphFormatPtr MakeParagraphFormat(OpenDocumentPtr document, const Style& style);

void CopyFont(const Word::FontPtr& from, const Word::FontPtr& to);
void CopyParagraphFormat(const Word::ParagraphFormatPtr& from, const Word::ParagraphFormatPtr& to);

} // namespace Writer
