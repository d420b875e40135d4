/*
 * Takes a name line apart into surname, given names and suffix, and writes them back as initials
 * or in inverted form. Parse trims the line, treats a final comma as the mark of an organisation,
 * and otherwise splits at up to two commas; without a usable comma, parseWithoutComma finds the
 * surname from initials, script and particles. The parts are views into the line, so the line must
 * outlive the PersonName. Suffixes are taken before the words are divided, and the first one found
 * is kept.
 */
#include "foundation/text/PersonName.h"

#include "foundation/text/Words.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace {

using Words = std::vector<std::wstring_view>;

// The quick test in split assumes that a comma is either the ASCII one or above U+00FF; one added
// here from between would not be found there.
constexpr std::wstring_view kCommas = L",\uFF0C";
constexpr std::wstring_view kHyphens = L"-\u2010\u2011";
// Run-together initials, as in "Smith, JA"; anything longer is a name in capitals.
constexpr std::size_t kMaxJoinedInitials = 3;

// Without the period, which isSuffix takes off, and matched in exactly this case.
constexpr std::wstring_view kSuffixes[] = {L"Jr",  L"Sr", L"Jnr", L"Snr", L"jr",  L"sr", L"II",
                                           L"III", L"IV", L"2nd", L"3rd", L"4th", L"Esq"};
// Those that begin a surname even when capitalised; any word in lower case does.
constexpr std::wstring_view kParticles[] = {L"da",  L"das", L"de",  L"del", L"della", L"den",    L"der",
                                            L"des", L"di",  L"dos", L"du",  L"el",    L"la",     L"le",
                                            L"st.", L"ten", L"ter", L"van", L"vande", L"vander", L"von"};
// "Ortega y Gasset"
constexpr std::wstring_view kConjunctions[] = {L"y", L"i", L"e"};

bool isOneOf(std::wstring_view word, std::span<const std::wstring_view> list)
{
    return std::ranges::find(list, word) != list.end();
}

bool isUpper(wchar_t character)
{
    return u_isupper(character);
}

bool isWhiteSpace(wchar_t c)
{
    return c < 0x80 ? c == L' ' || (c >= L'\t' && c <= L'\r') : u_isUWhiteSpace(c);
}

std::wstring_view trimmed(std::wstring_view text)
{
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

Words wordsOf(std::wstring_view text)
{
    Words words;
    while (!(text = trimmed(text)).empty()) {
        const auto length = std::ranges::find_if(text, isWhiteSpace) - text.begin();
        words.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return words;
}

// The words from `first` up to `end`, with what stands between them.
std::wstring_view joined(const Words& words, std::size_t first, std::size_t end)
{
    // Works only because the words are views into one text: the result runs from the start of one
    // to the end of another. Testing the range first also keeps words[end - 1] from being reached
    // when `end` is 0.
    return first < end ? std::wstring_view(words[first].begin(), words[end - 1].end()) : std::wstring_view();
}

bool isSuffix(std::wstring_view word)
{
    // "Jr." and "Jr" both match. An empty word does not, and Parse relies on that when a part is
    // absent.
    return isOneOf(word.ends_with(L'.') ? word.substr(0, word.size() - 1) : word, kSuffixes);
}

// Moves a suffix from the end of `text` into the name.
std::wstring_view takeSuffix(std::wstring_view text, PersonName& name)
{
    // A text of one word has no blank, so "III" alone stays a name. A suffix that is already set
    // is not replaced.
    const std::size_t blank = text.rfind(L' ');
    if (!name.suffix.empty() || blank == text.npos || !isSuffix(text.substr(blank + 1)))
        return text;
    name.suffix = text.substr(blank + 1);
    return trimmed(text.substr(0, blank));
}

bool isKnownParticle(std::wstring_view word)
{
    std::wstring lowered(word);
    std::ranges::transform(lowered, lowered.begin(), u_tolower);
    return isOneOf(lowered, kParticles);
}

// In a name typed without capitals, case says nothing.
bool isLowerCaseParticle(std::wstring_view word, bool hasCapitals)
{
    // With capitals elsewhere in the name, any word in lower case counts, listed or not. In "jan
    // van der berg" only the listed ones do, or "jan" would count as well. The word must not be
    // empty, which wordsOf ensures.
    return u_islower(word.front()) && (hasCapitals || isKnownParticle(word));
}

// "J." or "J.-P."
bool isInitials(std::wstring_view word)
{
    // The first period may stand at index 3 at most: "J.-P." has it at 1, while "SMITH." has it at
    // 5 and is a name.
    return word.ends_with(L'.') && std::ranges::any_of(word, isUpper) &&
           std::ranges::none_of(word, u_islower) && word.find(L'.') <= kMaxJoinedInitials;
}

bool isEastAsian(wchar_t character)
{
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(character, &error);
    return script == USCRIPT_HAN || script == USCRIPT_HANGUL || script == USCRIPT_HIRAGANA ||
           script == USCRIPT_KATAKANA;
}

std::size_t surnameStart(const Words& words, bool hasCapitals)
{
    // Stops short of the last word, so that the surname is never empty. `words` must hold at least
    // one.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        // Tested before the particles, because a lower-case "y" would pass as one. In "José Ortega
        // y Gasset" it stands at 2, and the surname begins at 1.
        if (i >= 2 && hasCapitals && isOneOf(words[i], kConjunctions))
            return i - 1;
        // A capitalised first word is a given name ("Van Morrison"), unless a particle follows.
        const bool capitalised =
            isKnownParticle(words[i]) && (i > 0 || (words.size() > 2 && isKnownParticle(words[1])));
        // "Jan van der Berg" gives 1. "Van der Berg" gives 0, as "der" follows; "Van Morrison" has
        // only two words and falls through to the last.
        if (capitalised || isLowerCaseParticle(words[i], hasCapitals))
            return i;
    }
    return words.size() - 1;
}

void parseWithoutComma(std::wstring_view text, PersonName& name)
{
    const Words words = wordsOf(takeSuffix(text, name));
    if (words.empty())
        return;
    // Counts back over the initials at the end: "Smith J. A." goes from 3 to 1. "J. Smith" stays
    // at 2 and "J. A." reaches 0; both then go to surnameStart.
    std::size_t given = words.size();
    while (given > 0 && isInitials(words[given - 1]))
        --given;
    if (words.size() == 2 && isEastAsian(text.front()))
        given = 1;

    if (given > 0 && given < words.size()) { // "Smith J. A.", "山田 太郎"
        name.surname = joined(words, 0, given);
        name.given = joined(words, given, words.size());
    } else {
        const std::size_t surname = surnameStart(words, std::ranges::any_of(text, isUpper));
        name.given = joined(words, 0, surname);
        name.surname = joined(words, surname, words.size());
    }
}

// Splits at the first comma.
std::pair<std::wstring_view, std::wstring_view> split(std::wstring_view text)
{
    // Not find_first_of, which looks for each character in kCommas: sorting by authors parses a million
    // names.
    const auto at = std::ranges::find_if(
        text, [](wchar_t c) { return (c == L',' || c > 0xFF) && kCommas.find(c) != kCommas.npos; });
    const std::size_t comma = at == text.end() ? text.npos : static_cast<std::size_t>(at - text.begin());
    if (comma == text.npos)
        return {text, {}};
    // The second part may hold further commas: Parse splits it once more, and what follows the
    // second comma stays together.
    return {trimmed(text.substr(0, comma)), trimmed(text.substr(comma + 1))};
}

// Writes the initials of one word, which may hold several: "Jean-Paul", "J.A.", "JA".
void appendInitials(std::wstring& out, std::wstring_view word, bool allInitials, bool periods, bool spaces)
{
    // "Jean-Paul" writes "J" at the start, and the hyphen sets both flags, so "P" follows as "-P".
    // With neither periods nor spaces the hyphen is dropped, giving "JP".
    bool starts = true;
    bool hyphenated = false;
    bool first = true;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == L'.' || kHyphens.find(word[i]) != kHyphens.npos) {
            starts = true;
            hyphenated = hyphenated || word[i] != L'.';
        } else if ((starts || allInitials) && u_isalpha(word[i])) {
            // Nothing goes before the first initial of a word, since initials() has already
            // written any space between words.
            if (!std::exchange(first, false))
                out += hyphenated && (periods || spaces) ? L"-" : spaces ? L" " : L"";
            // The ʿayn or hamza of a transliteration stands before the letter that the name begins with.
            while (i + 1 < word.size() && u_charType(word[i]) == U_MODIFIER_LETTER && u_isalpha(word[i + 1]))
                out += word[i++];
            out += static_cast<wchar_t>(u_toupper(word[i]));
            // Keeps the accent of a decomposed letter: "E" followed by U+0301 takes the mark
            // along, before the period.
            while (i + 1 < word.size() && Orvane::IsMark(word[i + 1]))
                out += word[++i];
            if (periods)
                out += L'.';
            starts = hyphenated = false;
        }
    }
}

} // namespace

PersonName PersonName::Parse(std::wstring_view line)
{
    line = trimmed(line);
    PersonName name;
    if (!line.empty() && kCommas.find(line.back()) != kCommas.npos) {
        // Only the last comma goes; others inside the organisation's name are kept.
        name.surname = trimmed(line.substr(0, line.size() - 1));
        name.corporate = true;
        return name;
    }

    const auto [first, rest] = split(line);
    auto [second, third] = split(rest);
    // An absent third part is swapped too: in "Martin King, Jr." the second part becomes empty,
    // which sends "Martin King" to parseWithoutComma below.
    if (isSuffix(second) && !isSuffix(third)) // "King, Jr., Martin", "Martin King, Jr."
        std::swap(second, third);
    // Whatever stands third is taken as the suffix, listed or not. It is set before takeSuffix
    // runs, which then leaves the other parts whole.
    name.suffix = third;
    // Covers ", Martin" as well, and an empty line, which leaves every part empty.
    if (first.empty() || second.empty()) {
        parseWithoutComma(first.empty() ? second : first, name);
    } else {
        name.surname = takeSuffix(first, name);
        name.given = takeSuffix(second, name);
    }
    return name;
}

std::wstring PersonName::initials(bool periods, bool spaces) const
{
    const bool hasCapitals = std::ranges::any_of(given, isUpper);
    // In "SMITH, IAN" the capitals are no sign of initials.
    const bool allCapitals = std::ranges::none_of(surname, u_islower);
    std::wstring result;
    bool afterWholeWord = false;
    for (const std::wstring_view word : wordsOf(given)) {
        const bool hasCase =
            std::ranges::any_of(word, [](wchar_t c) { return u_isupper(c) || u_islower(c); });
        const bool whole = !hasCase || isLowerCaseParticle(word, hasCapitals);
        // A whole word is set off by a space even when `spaces` is false: "Jan van der" becomes "J
        // van der", not "Jvander".
        if (!result.empty() && (spaces || whole || afterWholeWord))
            result += L' ';
        // After "SMITH", "JA" still gives two initials but "IAN" only "I"; after "Smith", "JAB"
        // gives three.
        const std::size_t maxJoined = allCapitals ? kMaxJoinedInitials - 1 : kMaxJoinedInitials;
        if (whole)
            result += word;
        else
            appendInitials(result, word, word.size() <= maxJoined && std::ranges::all_of(word, isUpper),
                           periods, spaces);
        afterWholeWord = whole;
    }
    return result;
}

std::wstring PersonName::inverted() const
{
    std::wstring result(surname);
    // The comma lets Parse read the result as an organisation again.
    if (corporate)
        return result + L',';
    for (const std::wstring_view part : {given, suffix}) {
        if (!part.empty())
            result.append(L", ").append(part);
    }
    return result;
}
