/*
 * Walks through a range with Word's wildcard search, one accepted match a call. A match that fails
 * the checks is given up and the search restarts one character after its start. An accepted one is
 * returned as a duplicate, because m_match itself carries the position on to the next call.
 */
#include "addin/document/WTUnformatted.h"

#include "addin/document/Fields.h"
#include "citation/UnformattedSpec.h"

namespace {

constexpr int kLongestMatch = 51200;

std::wstring EscapeControlChars(std::wstring_view text)
{
    constexpr std::wstring_view kWildcards = L"?*[]!{}@<>()\\$%";
    std::wstring escaped;
    for (const wchar_t character : text) {
        if (kWildcards.find(character) != kWildcards.npos)
            escaped += L'\\';
        escaped += character;
    }
    return escaped;
}

} // namespace

WTUnformatted::WTUnformatted(const WT::UnformattedSpec& syntax, const Word::RangePtr& range)
    : m_match(StartOf(range)), m_find(m_match->Find()), m_limit(range->End())
{
    // With "{" and "}" as delimiters the pattern becomes "\{(*)\}".
    m_find->SetText(EscapeControlChars(syntax.m_strOpen) + L"(*)" + EscapeControlChars(syntax.m_strClose));
    m_find->SetMatchWildcards(true);
}

Word::RangePtr WTUnformatted::Find()
{
    m_match->Collapse(Word::CollapseDirection::End);
    while (m_find->Execute() && m_match->End() <= m_limit) {
        if (isValidMatch())
            return m_match->Duplicate();
        // A stray open delimiter must not hide the citation whose close delimiter it has reached.
        m_match->SetRange(m_match->Start() + 1, m_match->Start() + 1);
    }
    return nullptr;
}

bool WTUnformatted::isValidMatch()
{
    return m_match->Fields()->Count() == 0 && m_match->Paragraphs()->Count() <= 1 &&
           m_match->End() - m_match->Start() <= kLongestMatch && !isExcluded();
}

bool WTUnformatted::isExcluded()
{
    if (!m_excluded)
        InitExcludedRanges();
    const int start = m_match->Start();
    // Only the last field that starts at or before the match can hold it. With fields at 10 to 20
    // and 40 to 50, a match at 15 finds the second and steps back to the first.
    const auto following = std::ranges::upper_bound(*m_excluded, start, {}, &FixedRange::start);
    return following != m_excluded->begin() && std::prev(following)->end > start;
}

void WTUnformatted::InitExcludedRanges()
{
    m_excluded.emplace();
    for (const Word::FieldPtr& field : WholeStoryOf(m_match)->Fields()->Items()) {
        const Word::RangePtr whole = MakeFieldRange(field);
        // A nested field ends before the one around it and is skipped, which keeps the ranges
        // apart for the binary search.
        if (m_excluded->empty() || whole->End() > m_excluded->back().end)
            m_excluded->push_back({whole->Start(), whole->End()});
    }
}
