#pragma once

#include "widgets/commands/Command.h"

#include <QObject>
#include <QPointer>

#include <map>

// The commands that one object handles: a widget, a window, a document or the application.
//
//     CommandTarget::of(window).handle(kCreateGroup, [this] { createGroup(); }, [this] { return
//     !isReadOnly(); });
class CommandTarget : public QObject {
    Q_OBJECT

public:
    using Run = std::function<void()>;
    using Describe = std::function<void(CommandState&)>;
    using IsEnabled = std::function<bool()>;
    using ListEntries = std::function<std::vector<MenuEntry>()>;

    struct Handler {
        Run run;
        Describe describe;
        ListEntries listEntries;
    };

    // Made on first use; it lives as long as `owner`.
    static CommandTarget& of(QObject* owner);
    static CommandTarget* existing(const QObject* owner);

    // Each of these also registers the command, and replaces this target's earlier handler for it.
    void handle(const Command& command, Run run, Describe describe = {});
    void handle(const Command& command, Run run, IsEnabled isEnabled);
    void handleSubmenu(const Command& command, ListEntries listEntries, Describe describe = {});
    void remove(const Command& command);

    // Who is asked after the owner, in place of its parent: a window names its document.
    void setNext(QObject* next) { m_next = next; }
    QObject* next() const { return m_next; }
    // Who is offered a command after `object`: what it names as next, or else its parent, within its window
    // but for what the window names.
    static QObject* nextInChain(QObject* object);

    const Handler* handlerFor(std::string_view id) const;

private:
    explicit CommandTarget(QObject* owner) : QObject(owner) {}
    void set(const Command& command, Handler handler);

    std::map<std::string_view, Handler> m_handlers;
    QPointer<QObject> m_next;
};
