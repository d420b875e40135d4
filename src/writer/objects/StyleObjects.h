#pragma once

#include "writer/objects/Extent.h"

namespace Writer {

Word::StylesPtr MakeStyles(OpenDocumentPtr document);
Word::StylePtr MakeStyle(OpenDocumentPtr document, const Style& style);
// That of the paragraph in which the extent starts.
Word::StylePtr MakeParagraphStyle(const Extent& extent);
// Throws for a style of another document.
const Style& StyleBehind(const Word::StylePtr& style, const OpenDocument& document);

} // namespace Writer
