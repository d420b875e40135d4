#pragma once

#include <QTimer>

#include <deque>
#include <functional>

// Commands that the desktop application has asked for, until their time has come: never inside a call that
// is waiting for its reply.
class DeferredCommands : public QObject {
public:
    using Command = std::function<void()>;

    DeferredCommands();

    void runSoon(Command command);
    // When the word processor is in front, or after a short wait if the desktop won't let it come there.
    void runWhenActivated(Command command);
    void clear() { m_commands.clear(); }

private:
    void runNext();

    std::deque<Command> m_commands;
    QTimer m_timer;
};
