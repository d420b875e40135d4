#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>

// Does something to the progress window (ProgressWindow) once, as soon as one is in front, from the events
// that the work's reports serve; the watch ends with the object, whether or not a window came.
class OnceProgressShows {
public:
    explicit OnceProgressShows(std::function<void(QDialog&)> action);
    OnceProgressShows(const OnceProgressShows&) = delete;
    OnceProgressShows& operator=(const OnceProgressShows&) = delete;

private:
    QTimer m_watch;
};
