#pragma once

#include "bibstyle/StyleCodes.h"

#include <string>

namespace Engine {

// Rewrites each range of a list such as "123-9, S12-S15". What is no range of numbers stays as typed.
// FirstPageForJournals gives full ranges: the caller knows what is a journal.
std::wstring FormatPages(std::wstring_view pages, Orvane::PageNumberFormat format);

// Whether it is a range or a list.
bool IsSeveralPages(std::wstring_view pages);

} // namespace Engine
