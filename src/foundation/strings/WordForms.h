#pragma once

#include <cstdint>
#include <string>

// The forms that a word takes in a message that counts things.
std::wstring getPluralStr(std::int64_t count, bool zeroIsPlural = true);
std::wstring getWasWereStr(std::int64_t count);
std::wstring getIndefiniteArticleStr(std::int64_t count);

// A count as the user reads it, with the locale's separators of thousands, as every count that is shown.
std::wstring countText(std::int64_t count);
