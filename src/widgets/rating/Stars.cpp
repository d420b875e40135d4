/*
 * Converts between a rating field's text and a count of stars, works out what a click makes of
 * that count, and draws the row. Side gives the square that AfterClick and Paint both measure by,
 * so they agree on where each star lies only if given the same side. No state is kept between
 * calls.
 */
#include "widgets/rating/Stars.h"

#include "widgets/Icons.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cwchar>
#include <numbers>

namespace Stars {
namespace {

constexpr int kPointsPerStar = 20;
constexpr double kUnlitOpacity = 0.35;

QPolygonF outline(int side)
{
    constexpr int kCorners = 10;
    // Of the side of the square.
    constexpr double kOuterRadius = 0.425, kInnerRadius = 0.18125;
    QPolygonF star;
    for (int corner = 0; corner < kCorners; ++corner) {
        const double angle = 2 * std::numbers::pi * corner / kCorners;
        const double radius = side * (corner % 2 == 0 ? kOuterRadius : kInnerRadius);
        star << QPointF(side / 2.0 + radius * std::sin(angle), side / 2.0 - radius * std::cos(angle));
    }
    return star;
}

} // namespace

int FromText(std::wstring_view fieldText)
{
    const long rating = std::wcstol(std::wstring(fieldText).c_str(), nullptr, 10);
    if (rating < 0 || rating > kMax * kPointsPerStar)
        return 0;
    // Any part of a step counts as a whole star: 41 gives (41 + 19) / 20 = 3, and 0 stays 0.
    return static_cast<int>((rating + kPointsPerStar - 1) / kPointsPerStar);
}

std::wstring ToText(int stars)
{
    return std::to_wstring(stars * kPointsPerStar);
}

int Side(const QFontMetrics& metrics)
{
    return IconSideBeside(metrics);
}

int AfterClick(int x, int shown, int side)
{
    // Division truncates towards zero, so without this a click just left of the row would count as
    // on the first star.
    if (x < 0)
        return shown;
    // With a side of 16, x = 35 gives 35 / 16 + 1 = 3: three stars, or two if three were shown.
    const int clicked = x / side + 1;
    return clicked > kMax ? kMax : clicked == shown ? clicked - 1 : clicked;
}

void Paint(QPainter& painter, QPoint topLeft, int side, int stars, bool editable, const QColor& color,
           bool onHighlight)
{
    const QPolygonF star = outline(side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    painter.setBrush(color);
    for (int index = 0; index < (editable ? kMax : stars); ++index) {
        if (index == stars) {
            painter.setBrush(Qt::NoBrush);
            painter.setOpacity(onHighlight ? 1.0 : kUnlitOpacity);
        }
        painter.drawPolygon(star.translated(topLeft.x() + index * side, topLeft.y()));
    }
    painter.restore();
}

} // namespace Stars
