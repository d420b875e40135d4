#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>

// Does something to the progress window (ProgressWindow) once, as soon as one is in front, from the events
// that the work's reports serve, the first of them the report that shows it; the watch ends with the object,
// whether or not a window came.
class OnceProgressShows {
public:
    struct Window {
        // With the keyboard too, as a key pressed in it needs: at a later report than the one that shows it.
        bool withKeyboard = false;
        // Of work whose steps each show their own title, the step's; empty for any.
        QString title;
        // Of work whose phases each show their own prompt, the phase's; empty for any.
        QString prompt;
    };

    explicit OnceProgressShows(std::function<void(QDialog&)> action)
        : OnceProgressShows(std::move(action), {})
    {
    }
    OnceProgressShows(std::function<void(QDialog&)> action, Window window);
    OnceProgressShows(const OnceProgressShows&) = delete;
    OnceProgressShows& operator=(const OnceProgressShows&) = delete;

private:
    QTimer m_watch;
};
