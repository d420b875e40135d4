/*
 * Shows as much of a label's text as its width allows. textRoom is the shared measure: the minimum
 * size, the elided text and the painting all take their room from it. Both painting and the
 * tooltip fall back to plain QLabel behaviour, or to none, when shownText equals text().
 */
#include "widgets/forms/ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    // Plain text is drawn letter for letter, so what the font metrics measure is what shows;
    // markup would be measured with its tags.
    setTextFormat(Qt::PlainText);
}

QRect ElidingLabel::textRoom() const
{
    return contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Room for the text's first letter and an ellipsis.
    const int beside = width() - textRoom().width();
    const int least = beside + fontMetrics().horizontalAdvance(text().left(1) + QChar(0x2026));
    // The smaller width wins, so a text shorter than a letter and an ellipsis asks for no more
    // than QLabel would.
    return {std::min(QLabel::minimumSizeHint().width(), least), QLabel::minimumSizeHint().height()};
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textRoom().width()));
}

bool ElidingLabel::event(QEvent* event)
{
    // A tooltip set on the label takes precedence and is left to QLabel.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty())
        return QLabel::event(event);
    if (const QString shown = shownText(); shown != text())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
        QToolTip::hideText();
    return true;
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's paintEvent is bypassed here, so the frame has to be drawn too.
    drawFrame(&painter);
    style()->drawItemText(&painter, textRoom(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}
