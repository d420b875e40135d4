#pragma once

#include "bibstyle/BibStyleRec.h"

#include <string>

namespace Engine {

// Rewrites each range of a list such as "123-9, S12-S15". What is no range of numbers stays as typed.
// FirstPageForJournals gives full ranges: the caller knows what is a journal. The forms may ask for en
// dashes, and for the abbreviation of the Chicago Manual in place of that of `format`, which still gives
// first pages.
std::wstring FormatPages(std::wstring_view pages, Orvane::PageNumberFormat format,
                         const Orvane::FieldFormsRec& forms = {});

// Whether it is a range or a list.
bool IsSeveralPages(std::wstring_view pages);

// How long the label is that pages were typed with, with the spaces after it: 3 of "p. 12", 3 of "pp.12-15",
// 3 of "S. 12", 3 of "pp 12-19". 0 where they have none, as "12", "S12-19", "S 12", "xii" or "ch. 3".
std::size_t TypedPageLabel(std::wstring_view pages);
// Whether literal text of a template ends in a label of pages, as ", pp. " does.
bool EndsInPageLabel(std::wstring_view text);

} // namespace Engine
