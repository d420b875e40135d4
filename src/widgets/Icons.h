#pragma once

#include <QColor>
#include <QIcon>

#include <string_view>

class QFontMetrics;

// The icon of that name: a feature's own icons/NAME.svg, else the desktop theme's, else Breeze's.
// In our own, whatever is drawn in "currentColor" takes the palette's text colour.
QIcon LoadIcon(std::string_view name);

// The colour that our icons draw in, as the palette is at that moment: its text's, or on a highlight the
// highlight's text's. An icon drawn otherwise than from an SVG, as a swatch's edge, takes it too.
QColor IconInk(QIcon::Mode mode = QIcon::Normal);

// The side of an icon drawn in a line of text of those metrics: as tall as the line, so that it grows with a
// large font, and 16 at the least.
int IconSideBeside(const QFontMetrics& metrics);

// The side of what is drawn with text, as a toolbar's icon or a check box, that is `usual` where the text is
// of the usual size, grown in proportion with the text of those metrics, as a menu's icons grow beside
// theirs.
int SideGrownWithText(const QFontMetrics& metrics, int usual);
