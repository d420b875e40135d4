#pragma once

#include <QPoint>

#include <string>

class QColor;
class QFontMetrics;
class QPainter;

// A reference's rating: "0" to "100" in its field, zero to five stars on the screen.
namespace Stars {

inline constexpr int kMax = 5;

// The side of the square that each star is drawn in, beside text of those metrics: that of an icon there.
int Side(const QFontMetrics& metrics);

// Rounded up. Text that is no rating has none.
int FromText(std::wstring_view fieldText);
std::wstring ToText(int stars);

// What a click at `x`, counted from the left of the first star, makes of `shown` stars of that `side`.
// Clicking the last lit star puts it out.
int AfterClick(int x, int shown, int side);

// With `editable`, the stars that aren't lit are outlined: faintly, but whole `onHighlight`, whose colour
// leaves its text little contrast.
void Paint(QPainter& painter, QPoint topLeft, int side, int stars, bool editable, const QColor& color,
           bool onHighlight = false);

} // namespace Stars
