/*
 * Builds the page a line at a time. Characters are escaped into m_line, and a line break, page
 * break, end of paragraph or end of document flushes it, with links looked for in the whole line.
 * What happens at a paragraph's start depends on flags left by earlier chunks, which decide on
 * centering and list items. Face tags stay open from one run to the next, and just the differences
 * are written.
 */
#include "foundation/streams/CHTMLStream.h"

#include "foundation/text/Utf8.h"
#include "foundation/text/Words.h"

using Common::ToUTF8;

namespace {

constexpr std::wstring_view kSchemes[] = {L"http",     L"ftp",    L"gopher", L"wais",   L"file", L"https",
                                          L"mailto",   L"msn",    L"news",   L"nntp",   L"mid",  L"cid",
                                          L"prospero", L"telnet", L"rlogin", L"tn3270", L"pnm",  L"mms"};
constexpr std::wstring_view kAfterScheme = L"://";
constexpr std::string_view kEndOfCentering = "</center><p>\r\n";

constexpr struct {
    std::uint16_t face;
    std::string_view open, close;
} kFaceTags[] = {
    {Face::Bold, "<b>", "</b>"},          {Face::Italic, "<i>", "</i>"},
    {Face::Underline, "<u>", "</u>"},     {Face::Superscript, "<sup>", "</sup>"},
    {Face::Subscript, "<sub>", "</sub>"},
};

std::optional<Orvane::TextOffsets> FindNextURL(std::wstring_view text, std::size_t from)
{
    for (std::size_t colon = from; (colon = text.find(kAfterScheme, colon)) != text.npos; ++colon) {
        // Nothing follows the "://", so there is no address, and no later match is possible
        // either.
        if (colon + kAfterScheme.size() == text.size())
            break;
        for (const std::wstring_view scheme : kSchemes) {
            // The part tested starts at `from`, so a scheme can't reach back into the link before.
            if (text.substr(from, colon - from).ends_with(scheme))
                return {{colon - scheme.size(), std::min(text.find_first_of(L" \t\v", colon), text.size())}};
        }
    }
    return std::nullopt;
}

// Takes a reference because the default case returns a view of the character itself. With a
// parameter by value that view would dangle.
std::wstring_view escaped(const wchar_t& character)
{
    switch (character) {
    case L'"': return L"&quot;";
    case L'&': return L"&amp;";
    case L'<': return L"&lt;";
    case L'>': return L"&gt;";
    default: return {&character, 1};
    }
}

} // namespace

void CHTMLStream::OpenDocument()
{
    // No <title>: the page has no name of its own, and a placeholder would show wherever it is pasted.
    put("<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n</head>\r\n<body>\r\n");
}

void CHTMLStream::DoWriteMain(std::wstring_view chunk, const TextStyle& style)
{
    if (m_atParagraphStart) {
        // A lone tab may introduce a list number, so it is held back. "\t1.\tText" arrives as
        // "\t", "1.\t" and "Text": the first sets the flag, the second opens the item and is
        // dropped, and the third is written.
        if (chunk == L"\t") {
            m_numberPending = true;
            return;
        }
        if (!beginParagraph(chunk))
            return;
    }
    for (const wchar_t& character : chunk) {
        if (character == L'\r') {
            endParagraph();
        } else if (character == L'\n' || character == L'\f') {
            flushLine();
            put(character == L'\n' ? "<br>\r\n" : "<hr>\r\n");
            // After a page break the next chunk starts a paragraph; after a line break it goes on
            // with the same one.
            m_atParagraphStart = character == L'\f';
        } else {
            m_line.AddStyledText(escaped(character), {.face = style.face});
        }
    }
}

void CHTMLStream::CloseDocument()
{
    flushLine();
    switchFace(Face::Plain);
    if (m_centerOpen && !m_atParagraphStart)
        put(kEndOfCentering);
    closeList();
    put("</body>\r\n</html>\r\n");
}

bool CHTMLStream::beginParagraph(std::wstring_view firstChunk)
{
    m_atParagraphStart = false;
    const bool centered = paragraph().alignment == PrintStream::Alignment::Centered;
    if (centered)
        put("<center>");
    else if (m_centerOpen)
        put(kEndOfCentering);
    m_centerOpen = centered;

    // The flag is cleared whatever the outcome, so a held tab affects just the next chunk. That
    // chunk must end in a tab to be a number; otherwise the paragraph is ordinary and ends an open
    // list.
    if (!std::exchange(m_numberPending, false) || firstChunk.back() != L'\t') {
        closeList();
        return true;
    }
    // The first item opens the list, and later ones find it open.
    if (!std::exchange(m_inList, true))
        put("\r\n<ol>");
    put("\r\n<li>");
    return false;
}

void CHTMLStream::endParagraph()
{
    flushLine();
    if (paragraph().alignment == PrintStream::Alignment::Centered)
        put(kEndOfCentering);
    put(paragraph().spaceAfter > 1 ? "<p>\r\n<p>\r\n" : "<p>\r\n");
    m_atParagraphStart = true;
}

void CHTMLStream::closeList()
{
    if (std::exchange(m_inList, false))
        put("\r\n</ol>\r\n");
}

void CHTMLStream::flushLine()
{
    CStyledPieces pieces(m_line);
    const auto piece = [&pieces](std::size_t start, std::size_t end) {
        return pieces.Mid(static_cast<int>(start), static_cast<int>(end - start));
    };
    std::size_t position = 0;
    // Each round writes the text before a link, then the link, and moves past it. The rest, or a
    // line without links, is written after the loop.
    while (const auto link = FindNextURL(m_line.text(), position)) {
        writeStyled(piece(position, link->start));
        const CStyledString address = piece(link->start, link->end);
        // The address was escaped when it entered m_line, so a quote in it is &quot; and doesn't
        // end the attribute.
        put("<A HREF=\"" + ToUTF8(address.text()) + "\">");
        writeStyled(address);
        put("</A>");
        position = link->end;
    }
    writeStyled(piece(position, m_line.text().size()));
    m_line = {};
}

void CHTMLStream::writeStyled(const CStyledString& text)
{
    text.forEachRun([this](std::wstring_view run, const TextStyle& style) {
        switchFace(style.face);
        put(ToUTF8(run));
    });
}

void CHTMLStream::switchFace(std::uint16_t face)
{
    // Superscript wins when both are set, as the two tags exclude each other here.
    if (face & Face::Superscript)
        face &= ~Face::Subscript;
    // Closes what the new face lacks before opening what it adds. From bold to bold italic, just
    // <i> is written.
    for (const auto& tag : kFaceTags) {
        if (m_openFace & ~face & tag.face)
            put(tag.close);
    }
    for (const auto& tag : kFaceTags) {
        if (face & ~m_openFace & tag.face)
            put(tag.open);
    }
    m_openFace = face;
}
