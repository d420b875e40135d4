#include "support/OnceProgressShows.h"

#include "support/ProgressWindow.h"

OnceProgressShows::OnceProgressShows(std::function<void(QDialog&)> action)
{
    m_watch.callOnTimeout([this, action = std::move(action)] {
        if (QDialog* window = ProgressWindow()) {
            m_watch.stop();
            action(*window);
        }
    });
    m_watch.start(10);
}
