/*
 * Keeps a list of listeners for each message type and calls them synchronously in the order they
 * were added. Entries are shared between a list and the copies that running deliveries hold.
 */
#include "desktop/shell/messages/MessageBus.h"

#include "foundation/failure/StatusError.h"

namespace Controller {

MessageBus& MessageBus::application()
{
    static MessageBus bus;
    return bus;
}

void MessageBus::Disconnect(const QObject* listener)
{
    for (const auto& [type, listeners] : m_listeners) {
        for (const auto& entry : listeners) {
            // Cleared rather than erased, so that a delivery already under way skips it too; add()
            // sweeps such entries out later.
            if (entry->object == listener)
                entry->object.clear();
        }
    }
}

void MessageBus::add(std::type_index type, QObject* listener, std::function<long(void*)> receive)
{
    auto& listeners = m_listeners[type];
    std::erase_if(listeners, [](const auto& entry) { return !entry->object; });
    listeners.push_back(std::make_shared<Listener>(Listener{listener, std::move(receive)}));
}

long MessageBus::deliver(std::type_index type, void* message, bool broadcast)
{
    // A copy, since a receiver may listen, disconnect or destroy the bus.
    const auto listeners = m_listeners[type];
    long accepted = 0;
    for (const auto& listener : listeners) {
        if (!listener->object)
            continue;
        long answer = 0;
        RunReportingFailures([&] { answer = listener->receive(message); });
        // The first living listener settles a request, even by answering 0.
        if (!broadcast)
            return answer;
        accepted += answer != 0;
    }
    return accepted;
}

} // namespace Controller
