#pragma once

#include <QObject>

#include <deque>
#include <vector>

class CIdleTask;

// Gives the idle tasks their turns. IdleHandler drives it from the event loop.
class CIdleTaskManager : public QObject {
    Q_OBJECT

public:
    static CIdleTaskManager& shared();

    void AddTask(CIdleTask* task);
    void RemoveTask(CIdleTask* task);
    // Runs one slice; true while more tasks are due.
    bool DoIdleTasks();
    // Makes the parked tasks due again.
    void ResetIdleTasks();

    bool hasDueTasks() const;
    // Whether a task is due or waits for work elsewhere: what the application has still to do before it is
    // settled.
    bool hasWork() const;
    bool hasParkedTasks() const { return !m_parked.empty(); }

signals:
    void taskAdded();

private:
    std::deque<CIdleTask*>::const_iterator nextDue() const;
    void enqueue(CIdleTask* task);

    std::deque<CIdleTask*> m_waiting;
    std::deque<CIdleTask*> m_parked;
    std::vector<CIdleTask*> m_inSlice; // Several when a slice runs an event loop of its own.
};
