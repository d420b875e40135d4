/*
 * Draws the cells of the reference list and supplies their tooltips. A cell's column gives its
 * field, and the field decides whether paint draws text, stars or an icon. Both paint and
 * helpEvent cast the index's model to ReferenceListModel without a check, so the delegate fits no
 * other model. Drawing and tooltip share fontOf and textArea, which keeps them agreed on when a
 * text is too wide for its cell.
 */
#include "desktop/library/list/ReferenceCellDelegate.h"

#include "desktop/library/list/ReferenceListModel.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"
#include "widgets/Look.h"
#include "widgets/highlighting/SearchTermHighlights.h"
#include "widgets/rating/Stars.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kTextMargin = 5;
constexpr double kFaintOpacity = 0.45;

bool isSelected(const QStyleOptionViewItem& option)
{
    return option.state & QStyle::State_Selected;
}

QColor textColor(const QStyleOptionViewItem& option)
{
    return option.palette.color(isSelected(option) ? QPalette::HighlightedText : QPalette::Text);
}

QRect textArea(const QRect& cell)
{
    return cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
}

// The font is a copy, so making it bold leaves the option's own font as it was.
QFont fontOf(const ReferenceRow& row, QFont font)
{
    if (row.isReadable && !row.isRead && Common::Preferences::bBoldUnreadReferences)
        font.setBold(true);
    return font;
}

} // namespace

ReferenceCellDelegate::ReferenceCellDelegate()
    : m_read(LoadIcon("reference-read")),
      m_unread(LoadIcon("reference-unread")),
      m_attachment(LoadIcon("mail-attachment")),
      m_figure(LoadIcon("checkmark"))
{
}

// Only stores the terms: they show at the next paint, which the caller has to bring about.
// Field::AnyField marks them in every text column.
void ReferenceCellDelegate::enableSearchHighlight(const QStringList& terms, Field field)
{
    m_searchTerms = terms;
    m_highlightedField = field;
}

void ReferenceCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // Comes before the return for empty text, so that the highlight of a selected row has no gaps
    // at its empty cells.
    if (isSelected(option))
        painter->fillRect(option.rect, option.palette.highlight());
    const auto& rows = static_cast<const ReferenceListModel&>(*index.model());
    const ReferenceRow& row = rows.row(index.row());
    // Icon and rating columns have an entry here too, and an empty one means that nothing is
    // drawn.
    const QString& text = row.texts[index.column()];
    if (text.isEmpty())
        return;

    const Field field = rows.fieldOf(index.column());
    if (IsTextColumn(field)) {
        // Set before paintText, which measures, shortens and lays out the text with the painter's
        // current font.
        painter->setFont(fontOf(row, option.font));
        paintText(*painter, option, text, field);
    } else if (field == Field::Rating) {
        // Stars start at the cell's left edge and are centred vertically: a side of 16 in a height
        // of 24 leaves 4 above. The option needs a widget here, as its focus is asked for.
        const int side = Stars::Side(QFontMetrics(option.font));
        Stars::Paint(*painter, {option.rect.left(), option.rect.top() + (option.rect.height() - side) / 2},
                     side, Stars::FromText(row.rating),
                     m_editable && isSelected(option) && option.widget->hasFocus(), textColor(option),
                     isSelected(option));
    } else {
        const int side = IconSideBeside(QFontMetrics(option.font));
        const QRect square(option.rect.left() + (option.rect.width() - side) / 2,
                           option.rect.top() + (option.rect.height() - side) / 2, side, side);
        // A highlight leaves its text little contrast, as a bright one of a dark theme: the mark of a
        // reference that has been read, faint elsewhere, is drawn whole on it.
        painter->save();
        if (field == Field::ReadStatus && row.isRead && !isSelected(option))
            painter->setOpacity(kFaintOpacity);
        iconOf(row, field)
            .paint(painter, square, Qt::AlignCenter, isSelected(option) ? QIcon::Selected : QIcon::Normal);
        // Without this the faint opacity would carry over to whatever the painter draws next.
        painter->restore();
    }
}

void ReferenceCellDelegate::paintText(QPainter& painter, const QStyleOptionViewItem& option,
                                      const QString& text, Field field) const
{
    const QRect area = textArea(option.rect);
    // Search terms are looked up in this shortened text, so the positions of the formats match the
    // layout. A term that lies wholly in the part cut off isn't marked.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width());
    QTextLayout layout(shown, painter.font(), painter.device());
    if (m_highlightedField == field || m_highlightedField == Field::AnyField) {
        QPalette colors = option.palette;
        if (isSelected(option)) {
            // The usual colours are the whole row's: the term stands on the row's text colour instead, in
            // black or white, where the highlight's own colour, a light blue of a dark theme, is hard to
            // read.
            const QColor mark = option.palette.color(QPalette::Active, QPalette::HighlightedText);
            colors.setColor(QPalette::Active, QPalette::Highlight, mark);
            colors.setColor(QPalette::Active, QPalette::HighlightedText, TextColorOn(mark));
        }
        layout.setFormats(searchTermHighlights(shown, m_searchTerms, colors));
    }
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();

    // On the font's own baseline, whatever fonts have stood in for letters that it lacks.
    const int baseline =
        area.top() + (area.height() - painter.fontMetrics().height()) / 2 + painter.fontMetrics().ascent();
    painter.setPen(textColor(option));
    // A layout is drawn from its top, so the line's own ascent is taken off. In a cell 24 high at
    // top 0, a font of height 16 and ascent 12 has its baseline at 4 + 12 = 16; a line whose
    // ascent has grown to 15 is drawn from 1 and still stands on 16.
    layout.draw(&painter, QPointF(area.left(), baseline - line.ascent()));
}

const QIcon& ReferenceCellDelegate::iconOf(const ReferenceRow& row, Field field) const
{
    if (field == Field::ReadStatus)
        return row.isRead ? m_read : m_unread;
    // Every field other than read status and figure gets the attachment icon, so a new icon column
    // needs a case of its own.
    return field == Field::Figure ? m_figure : m_attachment;
}

bool ReferenceCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return false;
    const auto& rows = static_cast<const ReferenceListModel&>(*index.model());
    const ReferenceRow& row = rows.row(index.row());
    const QString& text = row.texts[index.column()];
    const Field field = rows.fieldOf(index.column());
    // Stays empty when the text fits. A cell 200 wide has 190 for text after both margins, so a
    // text of 300 gets a tip. Escaping keeps angle brackets in a text from being read as markup.
    QString tip;
    if (field == Field::ReadStatus && m_editable && row.isReadable)
        tip = qLocalString(row.isRead ? "Mark as Unread" : "Mark as Read");
    else if (IsTextColumn(field) &&
             QFontMetrics(fontOf(row, option.font)).horizontalAdvance(text) > textArea(option.rect).width())
        tip = "<qt>" + text.toHtmlEscaped() + "</qt>";
    // With an empty tip this hides the one still showing from another cell.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}
