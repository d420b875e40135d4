/*
 * Draws word-wrapped text, centred horizontally at the top of a scroll area's viewport and inset
 * by 8 pixels on each side.
 */
#include "desktop/pdf/pane/ColumnPlaceholder.h"

#include <QAbstractScrollArea>
#include <QPainter>

namespace {

// Between the placeholder and the view's edges.
constexpr int kPlaceholderMargin = 8;

} // namespace

void PaintColumnPlaceholder(QAbstractScrollArea& column, const QString& text)
{
    // A scroll area's content is painted on its viewport, so the painter opens there.
    QPainter painter(column.viewport());
    painter.setPen(column.palette().placeholderText().color());
    painter.drawText(column.viewport()->rect().adjusted(kPlaceholderMargin, kPlaceholderMargin,
                                                        -kPlaceholderMargin, -kPlaceholderMargin),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}
