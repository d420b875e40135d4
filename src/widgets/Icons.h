#pragma once

#include <QIcon>

#include <string_view>

class QFontMetrics;

// The icon of that name: a feature's own icons/NAME.svg, else the desktop theme's, else Breeze's.
// In our own, whatever is drawn in "currentColor" takes the palette's text colour.
QIcon LoadIcon(std::string_view name);

// The side of an icon drawn in a line of text of those metrics: as tall as the line, so that it grows with a
// large font, and 16 at the least.
int IconSideBeside(const QFontMetrics& metrics);
