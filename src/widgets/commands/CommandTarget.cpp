/*
 * Gives any QObject a table of command handlers, found through one hash from owner to target. The
 * router walks from object to object with nextInChain and asks each target for its handler;
 * registering or removing one invalidates the router, so that actions show the change.
 */
#include "widgets/commands/CommandTarget.h"

#include "widgets/commands/CommandRouter.h"

#include <QHash>
#include <QWidget>

namespace {

// Not found among the owner's children, since a list's viewport or a form can have thousands.
QHash<const QObject*, CommandTarget*>& targetsByOwner()
{
    static auto& targets = *new QHash<const QObject*, CommandTarget*>; // Outlives static owners.
    return targets;
}

} // namespace

CommandTarget& CommandTarget::of(QObject* owner)
{
    CommandTarget*& target = targetsByOwner()[owner];
    if (!target) {
        target = new CommandTarget(owner);
        // Keeps existing() from returning a deleted target. The owner serves only as a key here
        // and isn't dereferenced.
        connect(target, &QObject::destroyed, [owner] { targetsByOwner().remove(owner); });
    }
    return *target;
}

// Null for an owner without a target; unlike of(), it makes none.
CommandTarget* CommandTarget::existing(const QObject* owner)
{
    return targetsByOwner().value(owner);
}

QObject* CommandTarget::nextInChain(QObject* object)
{
    if (const CommandTarget* target = existing(object); target && target->next())
        return target->next();
    // A dialog's commands don't reach the window that it belongs to.
    const auto* widget = qobject_cast<QWidget*>(object);
    // A next object named by the target goes before this, even for a window.
    return widget && widget->isWindow() ? nullptr : object->parent();
}

void CommandTarget::handle(const Command& command, Run run, Describe describe)
{
    set(command, {std::move(run), std::move(describe), {}});
}

void CommandTarget::handle(const Command& command, Run run, IsEnabled isEnabled)
{
    handle(command, std::move(run),
           [isEnabled = std::move(isEnabled)](CommandState& state) { state.enabled = isEnabled(); });
}

void CommandTarget::handleSubmenu(const Command& command, ListEntries listEntries, Describe describe)
{
    set(command, {{}, std::move(describe), std::move(listEntries)});
}

void CommandTarget::remove(const Command& command)
{
    m_handlers.erase(command.id);
    CommandRouter::shared().invalidate();
}

const CommandTarget::Handler* CommandTarget::handlerFor(std::string_view id) const
{
    const auto found = m_handlers.find(id);
    // Points into the table, so it ends when the command is removed.
    return found == m_handlers.end() ? nullptr : &found->second;
}

void CommandTarget::set(const Command& command, Handler handler)
{
    CommandRegistry::add({&command});
    // Handling a command again replaces its earlier handler.
    m_handlers[command.id] = std::move(handler);
    CommandRouter::shared().invalidate();
}
