/*
 * Trims, splits and replaces in wide text and UTF-8 through templates that both share, with the
 * two isSpace overloads deciding what white space is. Pieces are views, so the caller's text must
 * outlive them; collapsing and replacing build new strings.
 */
#include "foundation/text/TextPieces.h"

#include "foundation/text/Utf8.h"

#include <unicode/uchar.h>

#include <charconv>

namespace Common {
namespace {

template <class Char>
using View = std::basic_string_view<Char>;

bool isSpace(char c)
{
    // No byte of a longer UTF-8 character falls in this range, so trimming can't cut one in two.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isSpace(wchar_t c)
{
    // A no-break space is therefore trimmed from wide text but not from UTF-8.
    return c < 0x80 ? isSpace(static_cast<char>(c)) : u_isUWhiteSpace(c);
}

template <class Char>
View<Char> trim(View<Char> text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

template <class Char>
std::vector<View<Char>> split(View<Char> text, Char separator)
{
    std::vector<View<Char>> pieces;
    if (text.empty())
        return pieces;
    // "a,,b" gives "a", an empty piece and "b". The rest after the last separator is added below,
    // even when empty.
    for (std::size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1))
        pieces.push_back(text.substr(0, end));
    pieces.push_back(text);
    return pieces;
}

template <class Char>
std::vector<View<Char>> splitLines(View<Char> text)
{
    std::vector<View<Char>> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.push_back(text.substr(start, end - start));
        // Without this, CR LF would count as two breaks with an empty line between them.
        const bool twoCharacterBreak = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        // On a last line without a break this goes one past the end, which ends the loop.
        start = end + (twoCharacterBreak ? 2 : 1);
    }
    return lines;
}

template <class Char>
std::vector<View<Char>> nonEmptyLines(View<Char> text)
{
    auto lines = splitLines(text);
    for (auto& line : lines)
        line = trim(line);
    // Comes after the trimming, so lines of nothing but white space go too.
    std::erase(lines, View<Char>());
    return lines;
}

template <class Char>
std::basic_string<Char> replaceAll(View<Char> text, View<Char> from, View<Char> to)
{
    std::basic_string<Char> result;
    // An empty `from` would be found at 0 for ever, so the text is returned unchanged.
    for (std::size_t at; !from.empty() && (at = text.find(from)) != text.npos;) {
        result.append(text.substr(0, at)).append(to);
        // The search goes on behind the match, so replacements are not searched: "a" to "aa" comes
        // to an end.
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

} // namespace

std::wstring_view Trim(std::wstring_view text)
{
    return trim(text);
}

std::string_view Trim(std::string_view text)
{
    return trim(text);
}

std::wstring CollapseSpaces(std::wstring_view text)
{
    std::wstring result;
    result.reserve(text.size());
    // Trimmed text begins with a character that isn't white space, so `result` is never empty when
    // back() is called.
    for (const wchar_t c : trim(text)) {
        if (!isSpace(c))
            result += c;
        else if (result.back() != L' ')
            result += L' ';
    }
    return result;
}

std::vector<std::wstring_view> Split(std::wstring_view text, wchar_t separator)
{
    return split(text, separator);
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    return split(text, separator);
}

std::vector<std::wstring_view> SplitLines(std::wstring_view text)
{
    return splitLines(text);
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    return splitLines(text);
}

std::vector<std::wstring_view> NonEmptyLines(std::wstring_view text)
{
    return nonEmptyLines(text);
}

std::vector<std::string_view> NonEmptyLines(std::string_view text)
{
    return nonEmptyLines(text);
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to)
{
    return replaceAll(text, from, to);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    return replaceAll(text, from, to);
}

std::optional<std::int64_t> ParseInteger(std::wstring_view text)
{
    // Digits outside ASCII become several bytes and are refused.
    return ParseInteger(ToUTF8(text));
}

std::optional<std::int64_t> ParseInteger(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The first test catches empty text and numbers that don't fit, the second what follows the
    // digits, as in "12a". A plus sign or a leading space is refused as well.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace Common
