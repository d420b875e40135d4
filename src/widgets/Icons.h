#pragma once

#include <QIcon>

#include <string_view>

// The icon of that name: a feature's own icons/NAME.svg, else the desktop theme's, else Breeze's.
// In our own, whatever is drawn in "currentColor" takes the palette's text colour.
QIcon LoadIcon(std::string_view name);
