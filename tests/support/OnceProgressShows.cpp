#include "support/OnceProgressShows.h"

#include "support/ProgressWindow.h"

OnceProgressShows::OnceProgressShows(std::function<void(QDialog&)> action, Window window)
{
    m_watch.callOnTimeout([this, action = std::move(action), window = std::move(window)] {
        QDialog* shown = ProgressWindow();
        if (!shown || (window.withKeyboard && !shown->isActiveWindow()) ||
            (!window.title.isEmpty() && shown->windowTitle() != window.title))
            return;
        m_watch.stop();
        action(*shown);
    });
    // At every pass of the events, so as not to miss a report.
    m_watch.start(0);
}
