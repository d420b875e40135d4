/*
 * Lets a check box's text wrap over several lines. Everything is measured against QCheckBox's
 * one-line sizeHint: below that width wraps() is true, and painting and hit testing leave
 * QCheckBox's way for their own. besideText gives the width that is not text, from which
 * heightForWidth and textRect find the same room, so that the lines measured are the lines
 * painted.
 */
#include "widgets/forms/WrappingCheckBox.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Measuring and painting share these flags; a difference between them would break the lines in
// other places than the height allows for.
constexpr int kLines = Qt::TextWordWrap | Qt::TextShowMnemonic;

QString withoutMnemonics(QString text)
{
    // An ampersand goes and the character after it stays, so "&Save && close" becomes "Save &
    // close", the width that shows.
    return text.replace(QRegularExpression("&(.)"), "\\1");
}

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::besideText() const
{
    // The one-line hint less its text leaves the box, the spacing and the margins.
    return sizeHint().width() - fontMetrics().horizontalAdvance(withoutMnemonics(text()));
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    // Lines break between words, so the longest word sets the least width.
    int word = 0;
    for (const QString& each : withoutMnemonics(text()).split(' ', Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(each));
    return {std::min(sizeHint().width(), besideText() + word), sizeHint().height()};
}

int WrappingCheckBox::heightForWidth(int width) const
{
    const QSize line = sizeHint();
    if (width >= line.width())
        return line.height();
    const int text = std::max(1, width - besideText());
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, text, QWIDGETSIZE_MAX), kLines, this->text());
    // The one-line height already holds one line of text, so that one is taken off. With a hint of
    // 24, a font height of 16 and three lines of 48, the result is 24 + 48 - 16 = 56.
    return line.height() + lines.height() - fontMetrics().height();
}

QRect WrappingCheckBox::textRect() const
{
    // The text begins where a QCheckBox's does, beside its box, before the label's margins that it needs
    // beside its text.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // Centres the first line in a one-line check box's height, level with the box: with a hint of
    // 24 and a font height of 16 the text starts at 4.
    const int top = (sizeHint().height() - fontMetrics().height()) / 2;
    QRect area(0, top, std::max(1, width() - besideText()), height() - top);
    if (layoutDirection() == Qt::RightToLeft)
        area.moveRight(contents.right());
    else
        area.moveLeft(contents.left());
    return area;
}

void WrappingCheckBox::paintEvent(QPaintEvent* event)
{
    if (!wraps()) {
        QCheckBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The box stands beside the first line.
    option.rect.setHeight(sizeHint().height());
    QStyleOptionButton box = option;
    box.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    // The focus is drawn below, round the text, and not on the box.
    box.state &= ~QStyle::State_HasFocus;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

    const QRect area = textRect();
    int flags = kLines | Qt::AlignTop | QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft);
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    painter.drawItemText(area, flags, palette(), isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The text's bounds are widened by a pixel at either side, then held inside the widget so
        // that the frame is not clipped.
        focus.rect = fontMetrics().boundingRect(area, flags, text()).adjusted(-1, 0, 1, 0) & rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const
{
    // Once wrapped, the whole widget takes the click, the lower lines included.
    return wraps() ? rect().contains(pos) : QCheckBox::hitButton(pos);
}
