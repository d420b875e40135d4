/*
 * Prepares text for the writer of one format. Write chooses by the current style: small capitals
 * are first split and raised to capitals, and both ways end in ProcessText, which hands chunks to
 * DoWriteMain. Open sets the page layout from which SetFont takes its defaults, so it has to come
 * first.
 */
#include "foundation/streams/CFormatStream.h"

#include "foundation/text/TextCase.h"

#include <algorithm>
#include <ostream>

using namespace PrintStream;

void CFormatStream::Open(const PageLayout& layout)
{
    m_page = layout;
    m_style = layout.defaultFont;
    // Comes last because a writer may read pageLayout() here.
    OpenDocument();
}

void CFormatStream::Write(std::wstring_view text)
{
    if (m_style.face & Face::SmallCaps)
        writeSmallCapitals(text);
    else
        ProcessText(text, m_style);
}

// An empty name or a size of 0 stands for the page's default.
void CFormatStream::SetFont(const Font& font)
{
    m_style = font;
    if (font.font.empty())
        m_style.font = m_page.defaultFont.font;
    if (font.size == 0)
        m_style.size = m_page.defaultFont.size;
}

void CFormatStream::SetParagraph(const Paragraph& paragraph)
{
    m_paragraph = paragraph;
    m_paragraph.tabStops.resize(std::min(paragraph.tabStops.size(), Paragraph::kMaxTabStops));
    // A value out of range becomes 0 rather than the nearest limit.
    if (paragraph.spaceAfter < 0 || paragraph.spaceAfter > Paragraph::kMaxSpaceAfter)
        m_paragraph.spaceAfter = 0;
}

void CFormatStream::put(std::string_view bytes)
{
    m_out.write(bytes.data(), std::ssize(bytes));
}

void CFormatStream::failed()
{
    m_out.setstate(std::ios::badbit);
}

bool CFormatStream::flush()
{
    return static_cast<bool>(m_out.flush());
}

void CFormatStream::ProcessText(std::wstring_view text, const TextStyle& style)
{
    // Not find_first_of, which looks for each character among the four.
    const auto isBreak = [](wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\f' || c == L'\r'; };
    while (!text.empty()) {
        // Without a break the search gives the full size, and the minimum keeps the added 1 from
        // passing the end. "ab\tc" is cut into "ab\t" (2 + 1) and "c" (0 + 1).
        const auto length =
            std::min<std::size_t>(std::ranges::find_if(text, isBreak) - text.begin(), text.size() - 1) + 1;
        DoWriteMain(text.substr(0, length), style);
        text.remove_prefix(length);
    }
}

void CFormatStream::writeSmallCapitals(std::wstring_view text)
{
    const auto isSmall = [](wchar_t c) { return Orvane::ToUpper(c) != c; };
    while (!text.empty()) {
        const bool small = isSmall(text.front());
        // The first character is of the run's own kind, so a run has at least one character and
        // the loop ends. "Abc" in size 12 becomes "A" in 12 and "BC" in 9.
        const std::size_t length =
            std::ranges::find_if(text, [&](wchar_t c) { return isSmall(c) != small; }) - text.begin();
        TextStyle style = m_style;
        style.face &= ~Face::SmallCaps;
        if (small)
            style.size = style.size * 3 / 4;
        ProcessText(Orvane::ToUpper(text.substr(0, length)), style);
        text.remove_prefix(length);
    }
}
