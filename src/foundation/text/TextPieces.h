#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cutting text up and putting it together, for wide text and for UTF-8. Views point into the argument.
namespace Common {

// Without white space at either end; for UTF-8, ASCII white space only.
std::wstring_view Trim(std::wstring_view text);
std::string_view Trim(std::string_view text);

// Trimmed, and with one space in place of each stretch of white space.
std::wstring CollapseSpaces(std::wstring_view text);

// Empty pieces are kept, so there is one more than there are separators; empty text gives none.
std::vector<std::wstring_view> Split(std::wstring_view text, wchar_t separator);
std::vector<std::string_view> Split(std::string_view text, char separator);

// Lines end in CR, LF or CR LF. A break at the very end begins no further line.
std::vector<std::wstring_view> SplitLines(std::wstring_view text);
std::vector<std::string_view> SplitLines(std::string_view text);

// The trimmed lines that hold anything: the names, keywords or links of a field.
std::vector<std::wstring_view> NonEmptyLines(std::wstring_view text);
std::vector<std::string_view> NonEmptyLines(std::string_view text);

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Nothing unless the whole text is a decimal number, with an optional minus sign, that fits.
std::optional<std::int64_t> ParseInteger(std::wstring_view text);
std::optional<std::int64_t> ParseInteger(std::string_view text);

template <class Pieces, class Char>
std::basic_string<Char> Join(const Pieces& pieces, const Char* separator)
{
    std::basic_string<Char> joined;
    bool first = true;
    for (const auto& piece : pieces) {
        if (!first)
            joined += separator;
        joined += piece;
        first = false;
    }
    return joined;
}

} // namespace Common
