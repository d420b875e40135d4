#pragma once

#include "foundation/text/Utf8.h"

#include <QString>

#include <concepts>
#include <span>
#include <string>
#include <string_view>

// Every text that the user sees comes through here. A key is either a name ("IDS_...") that a *.strings
// file in some feature's folder gives a text, or the English text itself. Those files hold lines of
//
//     IDS_SOME_KEY = The text, with \r, \n, \t and \\ for escapes and \s for a space at either end.
namespace Common {

// The key itself when no table has it.
std::wstring wLocalString(std::string_view key);
std::string LocalString(std::string_view key);
bool HasLocalString(std::string_view key);

// A value for a placeholder: text of any kind, or a whole number.
struct FormatArgument {
    FormatArgument(std::wstring_view value) : text(value) {}
    FormatArgument(std::string_view utf8) : text(UTF8ToWide(utf8)) {}
    FormatArgument(const QString& value) : text(value.toStdWString()) {}
    FormatArgument(const std::wstring& value) : text(value) {}
    FormatArgument(const wchar_t* value) : text(value) {}
    FormatArgument(const std::string& utf8) : text(UTF8ToWide(utf8)) {}
    FormatArgument(const char* utf8) : text(UTF8ToWide(utf8)) {}
    FormatArgument(std::integral auto number) : text(std::to_wstring(number)) {}

    std::wstring text;
};

// Fills the placeholders in one pass, so nothing that a value holds is read as one. %1 to %9 (or %1$@)
// take an argument by position; %@, %s, %d, %ld and their like take the next; %% is a percent sign.
std::wstring FillPlaceholders(std::wstring_view pattern, std::span<const FormatArgument> arguments);

// The text of a key with its placeholders filled.
template <class First, class... Rest>
std::wstring wLocalString(std::string_view key, const First& first, const Rest&... rest)
{
    const FormatArgument arguments[] = {first, rest...};
    return FillPlaceholders(wLocalString(key), arguments);
}

// The same, for a widget.
template <class... Arguments>
QString qLocalString(std::string_view key, const Arguments&... arguments)
{
    return QString::fromStdWString(wLocalString(key, arguments...));
}

} // namespace Common

using Common::qLocalString;
using Common::wLocalString;
