#pragma once

#include <QImage>
#include <QPalette>

// How far the pixels of `area` stray from `colour` at most, in grey levels, as the eye sees a drawing stand
// out: 0 where nothing is drawn on it, 255 for black on white. What lies outside the image is left out.
int MostStrayFrom(const QImage& image, const QRect& area, const QColor& colour);

// The colours of a dark theme over `palette`, as Breeze Dark gives them: light text on dark windows and
// lists, and its bright highlight.
QPalette DarkPalette(QPalette palette);
