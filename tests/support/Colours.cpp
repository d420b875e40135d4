/*
 * Measures by grey level how far drawn pixels differ from a colour, and recolours a palette as a
 * dark one.
 */
#include "support/Colours.h"

#include <algorithm>
#include <cstdlib>

int MostStrayFrom(const QImage& image, const QRect& area, const QColor& colour)
{
    // Keeps pixel() within the image; an area wholly outside leaves an empty rectangle, so that no
    // loop turns and the result is 0.
    const QRect inside = area & image.rect();
    int most = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            most = std::max(most, std::abs(qGray(image.pixel(x, y)) - qGray(colour.rgb())));
    }
    return most;
}

QPalette DarkPalette(QPalette palette)
{
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::HighlightedText})
        palette.setColor(role, QColor(252, 252, 252));
    palette.setColor(QPalette::Window, QColor(42, 46, 50));
    palette.setColor(QPalette::Base, QColor(27, 30, 32));
    palette.setColor(QPalette::AlternateBase, QColor(35, 38, 41));
    palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
    return palette;
}
