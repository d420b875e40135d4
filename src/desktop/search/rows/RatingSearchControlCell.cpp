/*
 * Holds a rating as a number of stars and converts it from and to the text of the rating field.
 * Mouse and keys both end in choose, which clamps, repaints and emits changed; setValue only
 * repaints, so loading a search doesn't look like an edit.
 */
#include "desktop/search/rows/RatingSearchControlCell.h"

#include "widgets/rating/Stars.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

constexpr int kMargin = 4;
constexpr int kHighestRating = 100;

} // namespace

RatingSearchControlCell::RatingSearchControlCell()
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
}

std::wstring RatingSearchControlCell::value() const
{
    return Stars::ToText(m_stars);
}

void RatingSearchControlCell::setValue(const std::wstring& value)
{
    // On the scale of 100, 60 gives 60 * 5 / 100 = 3 stars and 50 gives 2, as the division drops
    // the half. Text that isn't a number reads as 0, and anything outside 0 to 100 shows no stars.
    const long rating = value.empty() ? kHighestRating : std::wcstol(value.c_str(), nullptr, 10);
    m_stars =
        rating < 0 || rating > kHighestRating ? 0 : static_cast<int>(rating * Stars::kMax / kHighestRating);
    update();
}

QSize RatingSearchControlCell::sizeHint() const
{
    const int side = Stars::Side(fontMetrics());
    return {Stars::kMax * side + 2 * kMargin, side + 2 * kMargin};
}

void RatingSearchControlCell::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    Stars::Paint(painter, {kMargin, kMargin}, Stars::Side(fontMetrics()), m_stars, true,
                 palette().windowText().color());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Around the stars only, since the cell may be wider than they are.
        focus.rect.setSize(sizeHint());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void RatingSearchControlCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        choose(Stars::AfterClick(event->pos().x() - kMargin, m_stars, Stars::Side(fontMetrics())));
}

void RatingSearchControlCell::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Digits above the number of stars go on to QWidget.
    if (key >= Qt::Key_0 && key <= Qt::Key_0 + Stars::kMax)
        choose(key - Qt::Key_0);
    else if (key == Qt::Key_Left || key == Qt::Key_Right)
        choose(m_stars + (key == Qt::Key_Left ? -1 : 1));
    else
        QWidget::keyPressEvent(event);
}

void RatingSearchControlCell::choose(int stars)
{
    m_stars = std::clamp(stars, 0, Stars::kMax);
    update();
    emit changed();
}
