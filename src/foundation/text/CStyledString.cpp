/*
 * Builds and edits text whose styles are held as run lengths beside it. Appending goes through
 * AddStyledText, which joins equal neighbours and drops empty pieces, so the other methods needn't
 * tidy the runs. Replace assembles a new string from cut pieces, and the cutting is done by
 * CStyledPieces, whose position in the runs carries over between calls.
 */
#include "foundation/text/CStyledString.h"

#include <algorithm>

CStyledString::CStyledString(std::wstring text, const TextStyle& style) : m_text(std::move(text))
{
    if (!empty())
        m_runs.push_back({length(), style});
}

CStyledString CStyledString::FromRuns(std::wstring_view text, const CStyleRunArray& runs)
{
    CStyledString result;
    for (const CStyleRunElement& run : runs) {
        // A negative length counts as 0 and substr stops at the end: for "abcde", lengths 3, -1
        // and 9 give "abc", nothing and "de".
        const auto piece = text.substr(0, std::max(run.length, 0));
        result.AddStyledText(piece, run.style);
        text.remove_prefix(piece.size());
    }
    result.AddStyledText(text, {});
    return result;
}

TextStyle CStyledString::styleAt(int position) const
{
    for (const CStyleRunElement& run : m_runs) {
        position -= run.length;
        // With runs of 3 and 2, position 3 goes to 0, then -2: the second run. A negative position
        // gives the first run's style.
        if (position < 0)
            return run.style;
    }
    return m_runs.empty() ? TextStyle{} : m_runs.back().style;
}

void CStyledString::AddStyledText(std::wstring_view text, const TextStyle& style)
{
    if (text.empty())
        return;
    const int added = static_cast<int>(text.size());
    if (!m_runs.empty() && m_runs.back().style == style)
        m_runs.back().length += added;
    else
        m_runs.push_back({added, style});
    m_text += text;
}

CStyledString& CStyledString::operator+=(std::wstring_view text)
{
    AddStyledText(text, m_runs.empty() ? TextStyle{} : m_runs.back().style);
    return *this;
}

CStyledString& CStyledString::operator+=(const CStyledString& other)
{
    // Appending to itself would grow m_runs while forEachRun walks it, so a copy is walked.
    if (&other == this)
        return *this += CStyledString(other);
    other.forEachRun([this](std::wstring_view text, const TextStyle& style) { AddStyledText(text, style); });
    return *this;
}

void CStyledString::Replace(int start, int end, std::wstring_view text)
{
    start = std::clamp(start, 0, length());
    end = std::clamp(end, start, length());
    CStyledString result = Left(start);
    // An insertion at 0 asks for position -1, which gives the first run's style.
    result.AddStyledText(text, styleAt(end > start ? start : start - 1));
    result += Mid(end);
    *this = std::move(result);
}

void CStyledString::Truncate(int length)
{
    int excess = this->length() - std::clamp(length, 0, this->length());
    m_text.resize(m_text.size() - static_cast<std::size_t>(excess));
    // Runs of 3 and 4 cut to 2: excess 5 removes the second run, then 1 from the first.
    while (excess > 0) {
        CStyleRunElement& last = m_runs.back();
        const int dropped = std::min(excess, last.length);
        last.length -= dropped;
        excess -= dropped;
        if (last.length == 0)
            m_runs.pop_back();
    }
}

CStyledString CStyledString::Right(int count) const
{
    return Mid(length() - std::clamp(count, 0, length()));
}

CStyledString CStyledString::Mid(int start, int count) const
{
    return CStyledPieces(*this).Mid(start, count);
}

CStyledString CStyledPieces::Mid(int start, int count)
{
    const int length = m_text.length();
    start = std::clamp(start, 0, length);
    // Limiting count before adding keeps the sum from overflowing.
    const int end = start + std::clamp(count, 0, length - start);

    const CStyleRunArray& runs = m_text.m_runs;
    if (start < m_runStart) {
        m_run = 0;
        m_runStart = 0;
    }
    while (m_run < runs.size() && m_runStart + runs[m_run].length <= start)
        m_runStart += runs[m_run++].length;

    CStyledString result;
    result.m_text.reserve(static_cast<std::size_t>(end - start));
    // A local copy, because the next piece may start in the same run as this one.
    int runStart = m_runStart;
    for (std::size_t run = m_run; run < runs.size() && runStart < end; runStart += runs[run++].length) {
        const int from = std::max(start, runStart);
        const int to = std::min(end, runStart + runs[run].length);
        if (from < to)
            result.AddStyledText(std::wstring_view(m_text.m_text).substr(from, to - from), runs[run].style);
    }
    return result;
}
