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

} // namespace Engine
