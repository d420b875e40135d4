#pragma once

#include "citation/DocumentSettings.h"
#include "wordapi/Word.h"

// The paragraph styles of the bibliography. Each is made on first need and then left to the user, except
// that the layout's font and line spacing are imposed on every use.
Word::StylePtr GetBibliographyTitleStyle(const Word::DocumentPtr& document, const WT::LayoutSpec& layout);
// A new one is aligned like the paragraphs of `list`.
Word::StylePtr GetBibliographyStyle(const Word::DocumentPtr& document, const Word::RangePtr& list,
                                    const WT::LayoutSpec& layout);
Word::StylePtr GetCategoryTitleStyle(const Word::DocumentPtr& document);
Word::StylePtr GetCategoryHeadingStyle(const Word::DocumentPtr& document);

constexpr Word::Alignment MapAlignment(WT::ReferenceHeadingAlignment alignment)
{
    return alignment == WT::ReferenceHeadingAlignment::Centered ? Word::Alignment::Center
                                                                : Word::Alignment::Left;
}
