#pragma once

#include "foundation/text/CStyledString.h"
#include "wordapi/Word.h"

// Replaces the range's text, which it then spans. What a run's style leaves open is as in `baseFont`.
void InsertStyledText(const Word::RangePtr& range, const CStyledString& text, const Word::FontPtr& baseFont);
// The same in paragraphs of that style, over the style's font.
void InsertStyledParagraphs(const Word::RangePtr& range, const CStyledString& text,
                            const Word::StylePtr& style);
