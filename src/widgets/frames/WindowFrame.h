#pragma once

class QByteArray;
class QRect;
class QSize;
class QWidget;

// Puts the window where saveGeometry() left it, as restoreGeometry() does, and within the room of its screen:
// a frame kept from a larger screen, or a smaller scale or font, would leave it beyond the screen's edges,
// where Qt shrinks it on macOS alone. False, and the window untouched, when `frame` is no saved frame.
bool RestoreWindowFrame(QWidget& window, const QByteArray& frame);

// Gives a window its first size, or as much of it as the room of its screen holds: a size that suits the
// usual font and scale leaves a large one's window beyond the screen's bottom edge. It is as large as its
// layout asks for where that is larger, as at a large font, where the size given cramped its rows.
void ResizeWithinScreen(QWidget& window, const QSize& size);

// The screen's available area, less the window's frame on every side, the title bar and the borders that a
// window that hasn't shown yet doesn't count.
QRect RoomOnScreen(const QWidget& window);

// Keeps a panel that serves whichever window is in front, and so outlives each, above `window`, as the window
// manager keeps a dialog above its parent, and opens it over that window as a dialog over its parent, where
// a panel without a parent opened in the middle of the screen. One that is up stays where it is.
void StayAbove(QWidget& panel, const QWidget& window);

// Escape closes the window, as it does a dialog, unless what has the keyboard in it takes the key first, as a
// list's editor does.
void CloseOnEscape(QWidget& window);
