/*
 * Decides where words begin and end and whether they stand in a stop list. IsLetter settles what a
 * word is made of, IsLetterOrContractor adds apostrophes by looking at both neighbours, and
 * NextWordOffset finds a whole word with them. WithoutLeadingStopWords alternates that with
 * IsStopPhrase to step over the words a text begins with. Nothing is stored, and the offsets and
 * views returned refer to the caller's text.
 */
#include "foundation/text/Words.h"

#include "foundation/text/Collator.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace Orvane {
namespace {

constexpr wchar_t kNoBreakSpace = 0xA0;

bool isAscii(std::wstring_view text)
{
    return std::ranges::all_of(text, [](wchar_t c) { return c < 0x80; });
}

bool isSameText(std::wstring_view a, std::wstring_view b, bool caseSensitive)
{
    // Only texts of equal length can match, which is why IsStopPhrase may compare an entry with a
    // piece of exactly its size, even where the collator decides.
    if (a.size() != b.size())
        return false;
    if (!isAscii(a) || !isAscii(b))
        return CompareText(a, b, caseSensitive) == 0;
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; };
    return caseSensitive ? a == b : std::ranges::equal(a, b, {}, lower, lower);
}

} // namespace

bool IsOpenQuote(wchar_t c)
{
    return c == L'"' || c == L'\'' || c == L'‘' || c == L'“';
}

bool IsCloseQuote(wchar_t c)
{
    return c == L'"' || c == L'\'' || c == L'’' || c == L'”';
}

bool IsContractor(wchar_t c)
{
    return c == L'\'' || c == L'’';
}

bool IsLetter(wchar_t c)
{
    // ASCII's letters and digits, without asking ICU: a word's every character is asked about.
    if (c < 0x80)
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0 || c == kNoBreakSpace;
}

bool IsMark(wchar_t c)
{
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

bool IsWhite(wchar_t c)
{
    // The no-break space is white here, although IsLetter also counts it as part of a word.
    return c < 0x80 ? c == L' ' : u_charType(c) == U_SPACE_SEPARATOR;
}

bool IsLetterOrContractor(std::wstring_view text, std::size_t index, bool allowContractions)
{
    if (IsLetter(text[index]))
        return true;
    return allowContractions && IsContractor(text[index]) && index > 0 && index + 1 < text.size() &&
           IsLetter(text[index - 1]) && IsLetter(text[index + 1]);
}

std::optional<TextOffsets> NextWordOffset(std::wstring_view text, std::size_t position,
                                          bool allowContractions)
{
    const auto inWord = [&](std::size_t index) {
        return index < text.size() && IsLetterOrContractor(text, index, allowContractions);
    };
    while (position < text.size() && !inWord(position))
        ++position;
    if (position >= text.size())
        return std::nullopt;
    // The position may lie inside a word, so the start is sought backwards: in "the don't" with
    // contractions, position 6 gives 4 to 9.
    TextOffsets word{position, position};
    while (word.start > 0 && inWord(word.start - 1))
        --word.start;
    while (inWord(word.end))
        ++word.end;
    return word;
}

bool IsStopWord(std::wstring_view word, WordList list, bool caseSensitive)
{
    return std::ranges::any_of(
        list, [&](const std::wstring& entry) { return isSameText(entry, word, caseSensitive); });
}

bool IsStopPhrase(std::wstring_view text, std::size_t& position, WordList list, bool caseSensitive,
                  bool allowContractions)
{
    // The first entry that fits wins, in the list's order, and the position stays as it was when
    // none does. What precedes the position is not looked at, so the caller has to start at a
    // word.
    for (const std::wstring& entry : list) {
        const std::size_t end = position + entry.size();
        if (entry.empty() || end > text.size() ||
            (end < text.size() && IsLetterOrContractor(text, end, allowContractions)))
            continue;
        if (isSameText(entry, text.substr(position, entry.size()), caseSensitive)) {
            position = end;
            return true;
        }
    }
    return false;
}

std::wstring_view WithoutLeadingStopWords(std::wstring_view text, WordList list)
{
    auto word = NextWordOffset(text, 0, true);
    // With "the" and "a" in the list, "The A Cell" moves from 0 to 4 to 6 and gives "Cell". "The
    // A" gives "A", since no white space follows its last word.
    while (word) {
        std::size_t position = word->start;
        // The space keeps "A-type" and "De-Silva" whole.
        const bool skipped = IsStopPhrase(text, position, list, false, true) && position < text.size() &&
                             IsWhite(text[position]);
        const auto next = skipped ? NextWordOffset(text, position, true) : std::nullopt;
        if (!next || next->start < position)
            return text.substr(word->start);
        word = next;
    }
    // Only a text without a single word gets here, and it comes back whole.
    return text;
}

} // namespace Orvane
