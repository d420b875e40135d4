#pragma once

#include "addin/document/figures/FigureFields.h"

// Where a figure goes in the text when it is first cited at `citation`: beside the other figures of that
// paragraph, in the order of their citations, else after the paragraph. It may add a paragraph to make room.
Word::RangePtr GetNewFigureRange(WT::IDocument& document, const Word::RangePtr& citation,
                                 const std::vector<ReferenceFigurePair>& pairs);
