/*
 * Turns printed text into the blocks of a text document. Write cuts the text at each CR and form
 * feed and only notes the break; beginParagraph makes a block of it once more text comes.
 * SetParagraph prepares the format that the next block takes, so it must come before that
 * paragraph's text, and a change of font waits in m_style until charFormat is asked for it.
 */
#include "widgets/styledtext/DocumentStream.h"

#include "foundation/text/QtText.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>

using namespace PrintStream;

namespace {

// Indexed by the enum's value, as are the two arrays below, so the order must follow the enums'.
constexpr Qt::AlignmentFlag kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                             Qt::AlignJustify};
constexpr QTextOption::TabType kTabTypes[] = {QTextOption::LeftTab, QTextOption::CenterTab,
                                              QTextOption::RightTab, QTextOption::DelimiterTab};
constexpr int kLineHeightPercents[] = {100, 150, 200};

// A text document scales its lengths from these to the device that it is drawn on.
qreal pixels(int twips)
{
    constexpr qreal kPixelsPerInch = 96;
    return twips * kPixelsPerInch / kTwipsPerInch;
}

} // namespace

DocumentStream::DocumentStream(QTextDocument& document) : m_cursor(&document)
{
    m_cursor.movePosition(QTextCursor::End);
    if (!document.isEmpty())
        m_pendingBreak = Break::Paragraph;
}

void DocumentStream::SetParagraph(const Paragraph& paragraph)
{
    const QFont font = m_cursor.document()->defaultFont();
    // The font counts too, since the space after a paragraph is measured in its height.
    if (m_paragraph == paragraph && m_paragraphFont == font)
        return;
    m_paragraph = paragraph;
    m_paragraphFont = font;
    m_blockFormat.setLeftMargin(pixels(paragraph.leftIndent));
    m_blockFormat.setRightMargin(pixels(paragraph.rightIndent));
    m_blockFormat.setTextIndent(pixels(paragraph.firstLineIndent));
    m_blockFormat.setAlignment(kAlignments[static_cast<int>(paragraph.alignment)]);
    m_blockFormat.setLineHeight(kLineHeightPercents[static_cast<int>(paragraph.lineSpacing)],
                                QTextBlockFormat::ProportionalHeight);
    const qreal halfLine = QFontMetricsF(font).height() / 2;
    // With a font 16 high, a spaceAfter of 1 gives 8 * 2 = 16, one line, and 2 gives 24, a line
    // and a half.
    m_blockFormat.setBottomMargin(paragraph.spaceAfter > 0 ? halfLine * (paragraph.spaceAfter + 1) : 0);

    QList<QTextOption::Tab> tabs;
    for (const TabStop& stop : paragraph.tabStops)
        tabs.emplace_back(pixels(stop.position), kTabTypes[static_cast<int>(stop.alignment)], u'.');
    // As in a word processor, the first tab of a hanging paragraph leads to the indent.
    if (tabs.isEmpty() && paragraph.firstLineIndent < 0)
        tabs.emplace_back(pixels(paragraph.leftIndent), QTextOption::LeftTab);
    m_blockFormat.setTabPositions(tabs);
}

void DocumentStream::Write(std::wstring_view text)
{
    m_cursor.beginEditBlock();
    while (!text.empty()) {
        // At the start, without a break, the document's own first block still needs its format. A
        // second break in a row finds the first one pending here, so "a\r\rb" keeps its empty
        // paragraph.
        if (m_pendingBreak != Break::None || m_cursor.atStart())
            beginParagraph();
        const auto end = static_cast<std::size_t>(
            std::ranges::find_if(text, [](wchar_t c) { return c == L'\r' || c == L'\f'; }) - text.begin());
        // insertText would begin a new block at LF; a line separator stays inside the paragraph.
        if (end > 0)
            m_cursor.insertText(ToQString(text.substr(0, end)).replace(u'\n', QChar::LineSeparator),
                                charFormat());
        if (end == text.size())
            break;
        m_pendingBreak = text[end] == L'\f' ? Break::Page : Break::Paragraph;
        text.remove_prefix(end + 1);
    }
    m_cursor.endEditBlock();
}

bool DocumentStream::continueIn(QTextDocument& document)
{
    if (m_pendingBreak == Break::None)
        return false;
    m_beginsPage = m_pendingBreak == Break::Page;
    m_pendingBreak = Break::None;
    // The cursor stands at the start again, so the next Write formats the empty document's own
    // block instead of adding one.
    m_cursor = QTextCursor(&document);
    return true;
}

const QTextCharFormat& DocumentStream::charFormat()
{
    if (m_formatStyle != m_style) {
        m_charFormat = CharFormatOf(m_style);
        m_formatStyle = m_style;
    }
    return m_charFormat;
}

void DocumentStream::beginParagraph()
{
    QTextBlockFormat format = m_blockFormat;
    // The exchange stands first so that the flag is cleared whichever side decides.
    if (std::exchange(m_beginsPage, false) || m_pendingBreak == Break::Page)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (std::exchange(m_pendingBreak, Break::None) == Break::None)
        m_cursor.setBlockFormat(format);
    else
        m_cursor.insertBlock(format, {});
}
