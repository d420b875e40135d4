/*
 * Locates the user's and the shipped content folders, and checks the symbols that mark temporary
 * citations. The checks share two character tests: one for characters that no symbol may hold, and
 * one for letters and digits, which are refused in the opening and closing symbols but not in the
 * others.
 */
#include "foundation/prefs/Preferences.h"

#include "foundation/files/CSystemPath.h"

#include <algorithm>
#include <set>

namespace Common::Preferences {
namespace {

bool isValidSymbol(std::wstring_view symbol)
{
    constexpr std::wstring_view kReserved = L",;@`\x7F";
    // The space and everything below it are refused, control characters included. An empty symbol
    // passes, so callers that need one must test for that themselves.
    return std::ranges::all_of(symbol,
                               [&](wchar_t c) { return c > L' ' && kReserved.find(c) == kReserved.npos; });
}

bool isValidDelimiter(std::wstring_view symbol)
{
    return std::ranges::none_of(symbol,
                                [](char32_t c) { return QChar::isLetter(c) || (c >= '0' && c <= '9'); });
}

} // namespace

CPath GetDefaultFolder(const CPath& name)
{
    return CSystemPath(CSystemPath::content_root) / "Quillmark" / name;
}

CPath GetDefaultContentFilePath(const CPath& name)
{
    return CSystemPath(CSystemPath::app_folder) / name;
}

bool IsValidCitSymbol(std::wstring_view delimiter)
{
    return !delimiter.empty() && isValidSymbol(delimiter) && isValidDelimiter(delimiter);
}

bool ValidateCitationSymbols(std::wstring_view open, std::wstring_view close, std::wstring_view notes,
                             std::wstring_view prefix, std::wstring_view recordNumber)
{
    // The set merges equal symbols, so a size of 4 means that all four differ: "{", "{", "\" and
    // "#" give 3.
    const std::set others{open, close, prefix, recordNumber};
    const auto isInNotes = [&](std::wstring_view symbol) { return notes.find(symbol) != notes.npos; };
    // An empty symbol is found in any notes text, at position 0, so none of the four may be empty.
    // The notes symbol itself may be.
    return others.size() == 4 && std::ranges::none_of(others, isInNotes) && isValidSymbol(notes) &&
           std::ranges::all_of(others, isValidSymbol) && isValidDelimiter(open) && isValidDelimiter(close);
}

} // namespace Common::Preferences
