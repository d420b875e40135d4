/*
 * Fits a group box's title to the width that the layout gives it. besideTitle measures what the
 * style adds to the title's own text; the minimum width adds a letter and an ellipsis to it, and
 * shownTitle takes it from the widget's width to find the room for text. Painting and the tooltip
 * both compare shownTitle with title(): where the two are equal, QGroupBox paints and the tooltip
 * is empty.
 */
#include "widgets/forms/ElidingGroupBox.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include <algorithm>

ElidingGroupBox::ElidingGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

int ElidingGroupBox::besideTitle() const
{
    // As QGroupBox measures its title.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // A single space stands in for the title, so the style's answer holds its own additions and
    // next to no text.
    QSize label(fontMetrics().horizontalAdvance(' '), fontMetrics().height());
    if (isCheckable()) {
        label.rwidth() += style()->pixelMetric(QStyle::PM_IndicatorWidth, &option) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option);
        label.setHeight(std::max(label.height(), style()->pixelMetric(QStyle::PM_IndicatorHeight, &option)));
    }
    return style()->sizeFromContents(QStyle::CT_GroupBox, &option, label, this).width();
}

QSize ElidingGroupBox::minimumSizeHint() const
{
    // What its rows need, and room for the title's first letter and an ellipsis.
    const int least = besideTitle() + fontMetrics().horizontalAdvance(title().left(1) + QChar(0x2026));
    // QGroupBox's own minimum width would count the whole title, so the width comes from QWidget,
    // which asks the layout.
    return {std::max(QWidget::minimumSizeHint().width(), least), QGroupBox::minimumSizeHint().height()};
}

QString ElidingGroupBox::shownTitle() const
{
    return fontMetrics().elidedText(title(), Qt::ElideRight, std::max(0, width() - besideTitle()));
}

void ElidingGroupBox::paintEvent(QPaintEvent* event)
{
    const QString shown = shownTitle();
    if (shown == title()) {
        QGroupBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Only the option's text is cut; title() stays whole for the tooltip and the next measurement.
    option.text = shown;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void ElidingGroupBox::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // Each resize overwrites the tooltip, so one set from outside does not last.
    setToolTip(shownTitle() == title() ? QString() : title());
}
