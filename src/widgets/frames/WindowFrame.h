#pragma once

class QByteArray;
class QWidget;

// Puts the window where saveGeometry() left it, as restoreGeometry() does, and within the room of its screen:
// a frame kept from a larger screen, or a smaller scale or font, would leave it beyond the screen's edges,
// where Qt shrinks it on macOS alone. False, and the window untouched, when `frame` is no saved frame.
bool RestoreWindowFrame(QWidget& window, const QByteArray& frame);
