/*
 * Polls for the progress window with a timer and runs the action once, on the first window that
 * fits what was asked.
 */
#include "support/OnceProgressShows.h"

#include "support/ProgressWindow.h"

#include <QLabel>

namespace {

bool Prompts(const QDialog& window, const QString& prompt)
{
    if (prompt.isEmpty())
        return true;
    // The whole text of a label must match, not a part of it.
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == prompt)
            return true;
    return false;
}

} // namespace

OnceProgressShows::OnceProgressShows(std::function<void(QDialog&)> action, Window window)
{
    m_watch.callOnTimeout([this, action = std::move(action), window = std::move(window)] {
        QDialog* shown = ProgressWindow();
        if (!shown || (window.withKeyboard && !shown->isActiveWindow()) ||
            (!window.title.isEmpty() && shown->windowTitle() != window.title) ||
            !Prompts(*shown, window.prompt))
            return;
        // Stopped before the action, which may serve events itself: the timer would otherwise fire
        // within it and run it again.
        m_watch.stop();
        action(*shown);
    });
    // At every pass of the events, so as not to miss a report.
    m_watch.start(0);
}
