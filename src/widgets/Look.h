#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

// Gives a program with windows what they all share: the style, the suite's icon on its windows (which a
// program of its own, as the word processor, then replaces), an icon theme that suits the palette, rows of
// buttons that Tab goes through, and dialogs for alerts and file panels. Call once, after the QApplication
// has been made.
void SetUpLook();

// Whether `palette` is a dark one: its window darker than the text on it.
bool IsDarkPalette(const QPalette& palette);

// The icon theme to draw with against `palette`: the desktop's, unless it has none or it is Breeze, whose two
// variants are the dark icons for a light palette and the light ones for a dark palette.
QString IconThemeFor(const QPalette& palette, const QString& desktopTheme);

// Black or white, whichever stands out more from `background`, for text or lines on a colour that the user
// chose, as a note's: white on blue or purple, black on yellow or grey.
QColor TextColorOn(const QColor& background);
