/*
 * Tests, changes and folds letter case through ICU's mappings of one character to one. SetCase
 * goes through a copy of the text word by word, passes over kept phrases and gives the other words
 * to setWordCase, which asks takesCapital about the first letter. Since these mappings keep the
 * length, word offsets and the original style runs still fit the changed copy. FoldText may drop
 * or add characters, so offsets into its result are not offsets into its argument.
 */
#include "foundation/text/TextCase.h"

#include "foundation/text/CStyledString.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace Orvane {
namespace {

wchar_t foldCase(wchar_t c)
{
    // "Σ", "σ" and "ς" all become "σ"; "ß" stays one letter here and is spelled out only by
    // appendFolded.
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// Letters that Unicode doesn't decompose, but that people type with plain ones.
constexpr std::pair<wchar_t, std::wstring_view> kPlainSpellings[] = {
    {L'ß', L"ss"}, {L'æ', L"ae"}, {L'œ', L"oe"}, {L'ø', L"o"}, {L'ł', L"l"}, {L'đ', L"d"},
    {L'ð', L"d"},  {L'þ', L"th"}, {L'ı', L"i"},  {L'ħ', L"h"}, {L'’', L"'"},
};

bool isAccent(wchar_t c)
{
    // Only these: the marks of other scripts are part of the spelling.
    return c >= 0x300 && c <= 0x36F;
}

void appendFolded(std::wstring& folded, wchar_t c)
{
    if (isAccent(c))
        return;
    // Folding comes before the lookup, so the table needs small letters only: "Æ" becomes "æ" and
    // then "ae".
    c = foldCase(c);
    const auto* spelling = std::ranges::find(kPlainSpellings, c, [](const auto& row) { return row.first; });
    if (spelling != std::end(kPlainSpellings))
        folded += spelling->second;
    else
        folded += c;
}

bool endsSentence(wchar_t c)
{
    return c == L'.' || c == L'?' || c == L'!' || c == L':';
}

bool beginsSentence(std::wstring_view text, TextOffsets word)
{
    // Steps back over white space and opening quotes: in `He left. "why` the search from "why"
    // ends at the period. Reaching the start of the text counts too.
    std::size_t at = word.start;
    while (at > 0 && (IsWhite(text[at - 1]) || IsOpenQuote(text[at - 1])))
        --at;
    return at == 0 || endsSentence(text[at - 1]);
}

bool closesSentence(std::wstring_view text, TextOffsets word)
{
    std::size_t at = word.end;
    while (at < text.size() && (IsWhite(text[at]) || IsCloseQuote(text[at])))
        ++at;
    // One last character that is no letter, such as a closing bracket, still leaves the word last.
    // The first test also keeps text[at] within the text.
    return at == text.size() || (at + 1 == text.size() && !IsLetter(text[at])) || endsSentence(text[at]);
}

bool takesCapital(std::wstring_view text, TextOffsets word, TextCases mode, WordList headlineStopWords)
{
    switch (mode) {
    case TextCases::Capitalized: return true;
    case TextCases::Sentence: return beginsSentence(text, word);
    case TextCases::Headline:
        // In "what is it for" the last word gets its capital although it is a stop word. The word
        // is already in lower case when it is compared with the list.
        return beginsSentence(text, word) || closesSentence(text, word) ||
               !IsStopWord(text.substr(word.start, word.end - word.start), headlineStopWords, false);
    default: return false;
    }
}

void setWordCase(std::wstring& text, TextOffsets word, TextCases mode, WordList headlineStopWords)
{
    // A view into `text`, so the changes below are at once visible to takesCapital. The word must
    // not be empty, as its first letter is written.
    const std::span<wchar_t> letters = std::span(text).subspan(word.start, word.end - word.start);
    if (mode == TextCases::Upper || mode == TextCases::AlsoUpper) {
        MakeUpper(letters);
    } else if (mode == TextCases::Toggled) {
        for (wchar_t& c : letters)
            c = IsUpper(c) ? ToLower(c) : ToUpper(c);
    } else {
        // The whole word is lowered first, so "hELLO" becomes "Hello" when it takes a capital.
        // Lower needs nothing more.
        MakeLower(letters);
        if (takesCapital(text, word, mode, headlineStopWords))
            letters.front() = ToUpper(letters.front());
    }
}

} // namespace

bool IsUpper(wchar_t c)
{
    // The Unicode property, which also holds for signs that are not letters, such as the Roman
    // numeral "Ⅳ".
    return u_isUUppercase(c);
}

bool IsLower(wchar_t c)
{
    return u_isULowercase(c);
}

wchar_t ToUpper(wchar_t c)
{
    return u_toupper(c);
}

wchar_t ToLower(wchar_t c)
{
    return u_tolower(c);
}

void MakeUpper(std::span<wchar_t> text)
{
    for (wchar_t& c : text)
        c = ToUpper(c);
}

void MakeLower(std::span<wchar_t> text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Goes from left to right: the letter before is already lowered, so IsLower holds for it
        // even in "ΟΔΟΣ", which becomes "οδος". The end of the span counts as the end of the word,
        // and a sigma that begins the span becomes "σ".
        const bool finalSigma = text[i] == L'Σ' && i > 0 && IsLower(text[i - 1]) &&
                                (i + 1 == text.size() || !IsLetter(text[i + 1]));
        text[i] = finalSigma ? L'ς' : ToLower(text[i]);
    }
}

std::wstring ToUpper(std::wstring_view text)
{
    std::wstring result(text);
    MakeUpper(result);
    return result;
}

std::wstring ToLower(std::wstring_view text)
{
    std::wstring result(text);
    MakeLower(result);
    return result;
}

std::wstring FoldCase(std::wstring_view text)
{
    std::wstring result(text);
    std::ranges::transform(result, result.begin(), foldCase);
    return result;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // Lengths must agree, so "Straße" and "STRASSE" differ here, though FoldText makes them alike.
    return std::ranges::equal(a, b, {}, foldCase, foldCase);
}

std::wstring FoldText(std::wstring_view text)
{
    constexpr int kLongestDecomposition = 32;
    UErrorCode error = U_ZERO_ERROR;
    static const UNormalizer2* const decomposer = unorm2_getNFKDInstance(&error);

    std::wstring folded;
    folded.reserve(text.size());
    for (const wchar_t c : text) {
        // ASCII has no decomposition and no row in the table, so it skips ICU.
        if (c < 0x80) {
            folded += c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c;
            continue;
        }
        UChar units[kLongestDecomposition];
        // Negative when the character has no decomposition; the loop below then doesn't run.
        const int length = unorm2_getDecomposition(decomposer, c, units, kLongestDecomposition, &error);
        if (length < 0)
            appendFolded(folded, c);
        for (int at = 0; at < length;) {
            UChar32 part = 0;
            U16_NEXT(units, at, length, part);
            // The parts are folded in turn: "Ǽ" comes apart into "Æ" and an acute accent, and ends
            // as "ae".
            appendFolded(folded, part);
        }
    }
    return folded;
}

WordList DefaultHeadlineStopWords()
{
    // Kept for the life of the program, so the list stays usable after the return.
    static const std::wstring words[] = {
        L"a",       L"about", L"against", L"among", L"an",   L"and",     L"as",   L"at",
        L"between", L"but",   L"by",      L"for",   L"from", L"in",      L"into", L"nor",
        L"of",      L"on",    L"onto",    L"or",    L"over", L"per",     L"the",  L"to",
        L"through", L"upon",  L"under",   L"via",   L"with", L"without",
    };
    return words;
}

WordList ChicagoHeadlineStopWords()
{
    static const std::wstring words[] = {
        L"a",          L"aboard",  L"about",      L"above",  L"across", L"after",      L"against",
        L"along",      L"amid",    L"among",      L"an",     L"and",    L"around",     L"as",
        L"at",         L"atop",    L"before",     L"behind", L"below",  L"beneath",    L"beside",
        L"besides",    L"between", L"beyond",     L"but",    L"by",     L"concerning", L"despite",
        L"during",     L"except",  L"for",        L"from",   L"in",     L"into",       L"nor",
        L"of",         L"on",      L"onto",       L"or",     L"over",   L"per",        L"than",
        L"the",        L"through", L"throughout", L"to",     L"toward", L"towards",    L"under",
        L"underneath", L"unlike",  L"until",      L"upon",   L"versus", L"via",        L"with",
        L"within",     L"without",
    };
    return words;
}

void SetCase(CStyledString& text, TextCases mode, WordList keptPhrases, WordList headlineStopWords)
{
    // None, and values outside the enumeration, leave the text as it is.
    if (mode < TextCases::Headline || mode > TextCases::Toggled)
        return;
    std::wstring changed = text.text();
    std::size_t position = 0;
    while (const auto word = NextWordOffset(changed, position, true)) {
        position = word->start;
        // The text from here on is still as typed, so phrases are compared with their original
        // spelling. The loop goes on without setting `position` itself, and counts on IsStopPhrase
        // to have moved it past the phrase.
        if (IsStopPhrase(changed, position, keptPhrases, true, true))
            continue;
        setWordCase(changed, *word, mode, headlineStopWords);
        position = word->end;
    }
    // The old runs fit because no step above changed the length.
    text = CStyledString::FromRuns(changed, text.runs());
}

} // namespace Orvane
