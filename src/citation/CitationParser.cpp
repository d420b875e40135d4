/*
 * Reads one temporary citation from left to right, with m_rest as the cursor that the helpers move
 * forward. The order of the calls in parse is the grammar itself: a helper that finds nothing
 * leaves the text to the next. Results are views into the caller's text, which must outlive the
 * parser, and they are copied into the citation at the end.
 */
#include "citation/CitationParser.h"

#include "foundation/prefs/Preferences.h"

#include <algorithm>
#include <climits>

namespace WT {
namespace {

constexpr std::wstring_view kWhitespace = L"\t\n\r ";

std::wstring_view trimLeft(std::wstring_view text)
{
    return text.substr(std::min(text.find_first_not_of(kWhitespace), text.size()));
}

std::wstring_view firstCharacter(std::wstring_view marker)
{
    return marker.substr(0, 1);
}

} // namespace

bool CitationParser::parse(Citation& citation)
{
    const std::wstring_view prefix = parsePrefix();
    const std::wstring_view author = parseField();
    const std::wstring_view year = parseField();
    const std::wstring_view idText = parseField();
    const int number = parseRecNum();
    // Nothing here identifies a record, and the citation is still untouched when the parse fails.
    if (author.empty() && year.empty() && idText.empty() && number == 0)
        return false;

    std::wstring_view suffix = parseString(Mode::FreeText);
    const std::wstring_view pages = skip(L"@") ? parseString(Mode::FreeText) : L"";
    // In "Smith, 2000 #12 @5" the blank between number and page marker would otherwise become a
    // suffix.
    if (number != 0 && !pages.empty() && trimLeft(suffix).empty())
        suffix = {};
    // The modifiers are tried once each in the order of the table, the order in which
    // MakeUnformatted_QM writes them.
    for (const UnformattedSpec::Modifier& modifier : UnformattedSpec::kModifiers)
        citation.*modifier.flag = skip(modifier.text);

    // The three fields are unescaped, as they are written escaped; prefix, suffix and pages are
    // taken literally.
    citation.Author = UnformattedSpec::UnescapeReserved(author);
    citation.Year = UnformattedSpec::UnescapeReserved(year);
    citation.IDText = UnformattedSpec::UnescapeReserved(idText);
    citation.RecNum = number != 0 ? std::to_wstring(number) : L"";
    citation.Prefix = prefix;
    citation.Suffix = suffix;
    citation.Pages = pages;
    const bool omitWhatIsMissing = Common::FormattingPrefs::bOmitAuthorYear;
    citation.ExcludeAuth = omitWhatIsMissing && citation.Author.empty();
    citation.ExcludeYear = omitWhatIsMissing && citation.Year.empty();
    return true;
}

// Whether there is a prefix shows only at its marker. Without one, the text just scanned is the
// author, so the cursor goes back.
std::wstring_view CitationParser::parsePrefix()
{
    const std::wstring_view start = m_rest;
    const std::wstring_view prefix = parseString(Mode::FreeText);
    if (skip(firstCharacter(m_syntax.m_strPrefixMarker)))
        return prefix;
    m_rest = start;
    return {};
}

// The comma is optional: in "Smith, 2000 #12" the year ends at the number marker, and the ID text
// that follows is empty.
std::wstring_view CitationParser::parseField()
{
    m_rest = trimLeft(m_rest);
    const std::wstring_view field = parseString(Mode::Field);
    skip(L",");
    return field.substr(0, field.find_last_not_of(kWhitespace) + 1);
}

std::wstring_view CitationParser::parseString(Mode mode)
{
    const std::wstring_view start = m_rest;
    // An escape and the character after it go together, so an escaped comma doesn't end a field.
    // An escape at the very end goes alone.
    while (!atEndOfString(mode))
        m_rest.remove_prefix(m_rest.size() > 1 && m_rest.front() == UnformattedSpec::kEscape ? 2 : 1);
    return start.substr(0, start.size() - m_rest.size());
}

bool CitationParser::atEndOfString(Mode mode) const
{
    if (m_rest.empty() || m_rest == m_syntax.m_strClose)
        return true;
    const wchar_t next = m_rest.front();
    if (next == UnformattedSpec::kEscape)
        return false;
    if (next == UnformattedSpec::kSeparator || next == UnformattedSpec::kPageMarker ||
        m_syntax.m_strClose.starts_with(next))
        return true;
    return mode == Mode::Field ? next == L',' || m_syntax.m_strRecNumMarker.starts_with(next)
                               : m_syntax.m_strPrefixMarker.starts_with(next);
}

// Gives 0 without a number. The blanks are then put back, since they may begin the suffix.
int CitationParser::parseRecNum()
{
    const std::wstring_view start = m_rest;
    m_rest = trimLeft(m_rest);
    if (!skip(firstCharacter(m_syntax.m_strRecNumMarker))) {
        m_rest = start;
        return 0;
    }
    // A number too large for any library must not wrap around to that of a record.
    std::int64_t number = 0;
    // Capping at each digit also keeps the product within 64 bits, however many digits follow.
    for (; !m_rest.empty() && m_rest.front() >= L'0' && m_rest.front() <= L'9'; m_rest.remove_prefix(1))
        number = std::min<std::int64_t>(number * 10 + (m_rest.front() - L'0'), INT_MAX);
    return static_cast<int>(number);
}

bool CitationParser::skip(std::wstring_view token)
{
    // An empty token counts as absent, so a marker set to nothing is never found.
    if (token.empty() || !m_rest.starts_with(token))
        return false;
    m_rest.remove_prefix(token.size());
    return true;
}

} // namespace WT
