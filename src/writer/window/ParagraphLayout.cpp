/*
 * Breaks one paragraph into lines, draws it, and translates between points and positions in the
 * story. breakLines() has to run before drawing, caret placement or hit tests, which all read the
 * lines it made. Offsets in the laid-out text differ from story positions: m_positions maps an
 * offset to its position, offsetOf() goes the other way, and m_stops holds the position for a
 * caret at an offset. Negative entries in m_positions are treated as text that isn't in the story.
 */
#include "writer/window/ParagraphLayout.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace Writer {

namespace {

// The page is white whatever the desktop's colours are, since the document's own assume that.
const QColor kRuleColour(0x9AA0A6);

constexpr double kTabPoints = 36;
constexpr double kSectionBreakHeight = 22;
constexpr double kNarrowestLine = 24;

} // namespace

// Each property is dereferenced, so the format has to be a resolved one with no value left open.
QFont FontOf(const CharacterFormat& format)
{
    QFont font(ToQString(*format.font));
    font.setPointSizeF(*format.size);
    font.setBold(*format.bold);
    font.setItalic(*format.italic);
    font.setUnderline(*format.underline);
    font.setStrikeOut(*format.struck);
    // Leaves the widths of the characters unhinted, in keeping with the design metrics that
    // breakLines() asks for.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    // Qt has one setting for both, so all capitals take precedence over small ones.
    font.setCapitalization(*format.allCaps     ? QFont::AllUppercase
                           : *format.smallCaps ? QFont::SmallCaps
                                               : QFont::MixedCase);
    return font;
}

Qt::Alignment AlignmentOf(const ParagraphFormat& format)
{
    static constexpr Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                                    Qt::AlignJustify};
    // The enum's value is the index, so the table has to follow the enum's order and cover each of
    // its values.
    return kAlignments[static_cast<int>(*format.alignment)];
}

// Measures in the format are in points and are multiplied by `scale`; m_width is used as it is,
// already in the layout's units.
void ParagraphLayout::breakLines(const ParagraphFormat& format, double scale)
{
    QTextOption option(AlignmentOf(format));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTabStopDistance(kTabPoints * scale);
    // With a left indent of 36 and a first line of -18, the first line starts at 18 and its tab
    // stop lies 18 further on, at 36, where the other lines begin.
    if (*format.firstLineIndent < 0) // The first tab of a hanging paragraph leads to its indent.
        option.setTabArray({-*format.firstLineIndent * scale});
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);

    const LineSpacing spacing = *format.lineSpacing;
    double y = std::max(*format.spaceBefore, 0.f) * scale;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        const double indent = *format.leftIndent + (line.lineNumber() == 0 ? *format.firstLineIndent : 0);
        // Keeps a strip of 24 for text however large the indent. The inner max() keeps the upper
        // bound above the lower one when m_width is tiny, as std::clamp requires.
        const double left =
            std::clamp(indent * scale, -kNarrowestLine, std::max(m_width - kNarrowestLine, 0.0));
        line.setLeadingIncluded(true);
        line.setLineWidth(
            std::max(m_width - left - std::max(*format.rightIndent, 0.f) * scale, kNarrowestLine));
        // A picture stands on the baseline, so one that is 50 high in a line with an ascent of 12
        // pushes the line down by 38.
        double raised = 0;
        for (const Picture& picture : m_pictures) {
            if (picture.offset >= line.textStart() && picture.offset < line.textStart() + line.textLength())
                raised = std::max(raised, picture.size.height() - line.ascent());
        }
        line.setPosition({left, y + raised});
        // The room for pictures is added whatever the rule. A multiple scales the line's own
        // height, "at least" only enlarges it, and the remaining case ignores it, so tall
        // characters may overlap there.
        y +=
            raised +
            (spacing.rule == LineSpacing::Rule::Multiple ? line.height() * Word::PointsToLines(spacing.points)
             : spacing.rule == LineSpacing::Rule::AtLeast ? std::max(line.height(), spacing.points * scale)
                                                          : spacing.points * scale);
    }
    m_layout.endLayout();
    // Only a section break gets room of its own; a page break is drawn within the height there is.
    m_height =
        std::ceil(y + std::max(*format.spaceAfter, 0.f) * scale + (m_endsSection ? kSectionBreakHeight : 0));
}

void ParagraphLayout::draw(QPainter& painter, QPointF origin, const std::vector<Highlight>& highlights) const
{
    // Painted first, so that the text stays readable on top.
    for (const auto& [span, colour] : highlights) {
        const int from = offsetOf(std::max(span.start, 0));
        const int to = offsetOf(span.end);
        for (int index = 0; index < m_layout.lineCount(); ++index) {
            const QTextLine line = m_layout.lineAt(index);
            const int start = std::max(from, line.textStart());
            const int end = std::min(to, line.textStart() + line.textLength());
            // The last entry of m_positions is the paragraph's mark, which has no glyph. When
            // selected it shows as a strip behind the last line, a third of the line's height
            // wide, so even an empty paragraph shows its selection.
            const bool hasMark = index + 1 == m_layout.lineCount() && span.end > m_positions.back() &&
                                 span.start <= m_positions.back();
            if (start < end || hasMark) {
                const double right = line.cursorToX(end) + (hasMark ? line.height() / 3 : 0);
                // In right-to-left text the start lies to the right of the end, and normalized()
                // turns the rectangle round.
                painter.fillRect(
                    QRectF(QPointF(line.cursorToX(start), line.y()), QPointF(right, line.y() + line.height()))
                        .normalized()
                        .translated(origin),
                    colour);
            }
        }
    }
    m_layout.draw(&painter, origin);

    for (const Picture& picture : m_pictures) {
        const QRectF rect = rectOf(picture).translated(origin);
        painter.setPen(kRuleColour);
        if (picture.image.isNull()) {
            painter.drawRect(rect);
            painter.setPen(Qt::darkGray);
            painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, picture.label);
        } else {
            painter.drawImage(rect, picture.image);
        }
        const int position = m_positions[picture.offset];
        // The picture has covered the fill beneath it, so the last highlight, and only that one,
        // is painted again on top. An opaque colour would hide the picture.
        if (!highlights.empty() && highlights.back().span.contains({position, position + 1}))
            painter.fillRect(rect, highlights.back().colour);
    }
    drawBreaks(painter, origin);
}

void ParagraphLayout::drawBreaks(QPainter& painter, QPointF origin) const
{
    if (!m_endsSection && !m_breaksPage)
        return;
    // The lowest part of the paragraph, which breakLines() has added for a section break. A page
    // break uses only its bottom edge.
    const QRectF band(origin.x(), origin.y() + m_height - kSectionBreakHeight, m_width, kSectionBreakHeight);
    const double y = m_endsSection ? band.center().y() : band.bottom();
    painter.setPen(QPen(kRuleColour, 1, Qt::DashLine));
    painter.drawLine(QLineF(band.left(), y, band.right(), y));
    if (m_endsSection) {
        const QString label = "  " + qLocalString("IDS_WRITER_SECTION_BREAK") + "  ";
        // Interrupts the dashed line behind the label, in the white of the page.
        painter.fillRect(painter.boundingRect(band, Qt::AlignCenter, label), Qt::white);
        painter.drawText(band, Qt::AlignCenter, label);
    }
}

QRectF ParagraphLayout::rectOf(const Picture& picture) const
{
    const QTextLine line = m_layout.lineForTextPosition(picture.offset);
    return {QPointF(line.cursorToX(picture.offset), line.y() + line.ascent() - picture.size.height()),
            picture.size};
}

// Needs m_positions in ascending order and not empty. The last entry is left out of the search, so
// anything beyond it gives the last offset: in {-1, 10, 11, 12}, 11 gives 2 and 99 gives 3.
int ParagraphLayout::offsetOf(int position) const
{
    return static_cast<int>(std::lower_bound(m_positions.begin(), m_positions.end() - 1, position) -
                            m_positions.begin());
}

QRectF ParagraphLayout::caretAt(int position) const
{
    const int offset = offsetOf(position);
    const QTextLine line = m_layout.lineForTextPosition(offset);
    return {line.cursorToX(offset), line.y(), 1, line.height()};
}

QTextLine ParagraphLayout::lineAt(QPointF point) const
{
    // A point above the text gets the first line, and one below it the last, so callers receive a
    // line for any point once breakLines() has run.
    int index = 0;
    while (index + 1 < m_layout.lineCount() && m_layout.lineAt(index).rect().bottom() <= point.y())
        ++index;
    return m_layout.lineAt(index);
}

int ParagraphLayout::caretStopAt(QPointF point) const
{
    return m_stops[lineAt(point).xToCursor(point.x())];
}

std::optional<int> ParagraphLayout::characterAt(QPointF point) const
{
    const QTextLine line = lineAt(point);
    // Unlike caretStopAt(), this finds nothing beside the text or in the space around it.
    if (!line.naturalTextRect().contains(point))
        return std::nullopt;
    // Text in front with a negative position counts as position 0.
    return std::max(m_positions[line.xToCursor(point.x(), QTextLine::CursorOnCharacter)], 0);
}

int ParagraphLayout::lineEdge(int position, bool end) const
{
    const QTextLine line = m_layout.lineForTextPosition(offsetOf(position));
    // The position behind a line that wraps is already in the next.
    const bool wraps = line.lineNumber() + 1 < m_layout.lineCount();
    // A line from 0 with a length of 20 ends at offset 19 if another line follows, and at 20 if it
    // is the last.
    return m_stops[line.textStart() + (end ? line.textLength() - wraps : 0)];
}

// At the paragraph's first or last offset Qt returns the same offset, so going on into the next
// paragraph is left to the caller.
int ParagraphLayout::wordEdge(int position, bool forward) const
{
    const int offset = offsetOf(position);
    return m_stops[forward ? m_layout.nextCursorPosition(offset, QTextLayout::SkipWords)
                           : m_layout.previousCursorPosition(offset, QTextLayout::SkipWords)];
}

Span ParagraphLayout::wordAt(int position) const
{
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_layout.text());
    words.setPosition(offsetOf(position));
    // Goes forward first, then back from there, to get the word that starts at the position rather
    // than the one before: in "one two", offset 4 gives 7 and then 4. Behind the last character
    // there is no next boundary, and the last word is taken.
    if (words.toNextBoundary() < 0)
        words.toEnd();
    const qsizetype end = words.position();
    return {m_stops[std::max<qsizetype>(words.toPreviousBoundary(), 0)], m_stops[end]};
}

Span ParagraphLayout::characterAfter(int position) const
{
    const int offset = offsetOf(position);
    // One character may take several offsets, as a surrogate pair does: from 4 to 6, the span ends
    // one behind the position of offset 5. At the end of the text max() keeps the offset, which
    // gives the paragraph's mark.
    return {m_positions[offset], m_positions[std::max(m_layout.nextCursorPosition(offset) - 1, offset)] + 1};
}

std::optional<Span> ParagraphLayout::characterBefore(int position) const
{
    const int offset = offsetOf(position);
    // Nothing to delete at the paragraph's start, nor behind text that isn't in the story.
    if (offset == 0 || m_positions[offset - 1] < 0)
        return std::nullopt;
    return Span{m_positions[m_layout.previousCursorPosition(offset)], m_positions[offset - 1] + 1};
}

} // namespace Writer
