#pragma once

#include <QObject>

#include <chrono>
#include <deque>
#include <optional>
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

    // How long the main thread has been at its pass of events, in which a slice runs after what the pass did
    // before, as a paint of the window: a slice that shares it takes what is left of a frame. Empty where it
    // isn't known, as after the thread may have waited for events.
    std::optional<std::chrono::milliseconds> timeInPass() const;
    void passBegins() { m_passBegan = std::chrono::steady_clock::now(); }

signals:
    void taskAdded();

private:
    std::deque<CIdleTask*>::const_iterator nextDue() const;
    void enqueue(CIdleTask* task);

    std::deque<CIdleTask*> m_waiting;
    std::deque<CIdleTask*> m_parked;
    std::vector<CIdleTask*> m_inSlice; // Several when a slice runs an event loop of its own.
    std::chrono::steady_clock::time_point m_passBegan;
};
