#pragma once

#include "bibstyle/StyleCodes.h"

#include <optional>
#include <string>

namespace Engine {

// A date as imports leave it in a field ("05/14", "May 14", "2020/05/14", "15 March 2024"), in the form that
// `format` names; nothing when it can't be read as one. Without the year, only the month and day are printed:
// the Date field gives them, and the Year field the year.
std::optional<std::wstring> FormatDate(std::wstring_view typed, Orvane::DateFormat format, bool withYear);

} // namespace Engine
