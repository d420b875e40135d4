#pragma once

#include <QObject>
#include <QTimer>

// Runs the idle tasks from the event loop while it lives, with all other events served between two slices.
// When no task is due it sets no timer, so an idle application uses no processor time.
class IdleHandler : public QObject {
public:
    IdleHandler();

private:
    void doIdleProcessing();
    void scheduleSlice();
    void onAboutToBlock();

    QTimer m_nextSlice;
    QTimer m_nextPass;
    bool m_wokeForTasks = false;
};
