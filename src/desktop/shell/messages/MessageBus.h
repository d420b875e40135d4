#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

namespace Controller {

inline constexpr long kFirstBroadcastCode = 33769;

// A message is a struct that names its number and holds its values, those coming back too:
//
//     struct SelectGroup : Message<1530> { std::string groupId; };
//
// Below kFirstBroadcastCode it is a request that one receiver answers; from there on, a broadcast.
template <long Code>
struct Message {
    static constexpr long code = Code;
};

// Carries messages among the controllers and views of one owner, such as a library document.
// Main thread only.
class MessageBus : public QObject {
public:
    // The bus of the application as a whole.
    static MessageBus& application();

    // Calls receive(M&) until `listener` is destroyed. It answers a bool or a number; answering
    // nothing counts as 1.
    template <class M, class Receiver>
    void Listen(QObject* listener, Receiver receive)
    {
        add(typeid(M), listener, [receive = std::move(receive)](void* message) -> long {
            if constexpr (std::is_void_v<std::invoke_result_t<Receiver, M&>>)
                return receive(*static_cast<M*>(message)), 1;
            else
                return static_cast<long>(receive(*static_cast<M*>(message)));
        });
    }

    // Delivers at once, in the order of listening. A request answers what its first receiver does, a
    // broadcast how many answered other than 0. A receiver's exception is reported and counts as 0.
    template <class M>
    long Send(M&& message)
    {
        using Type = std::remove_reference_t<M>;
        return deliver(typeid(Type), &message, Type::code >= kFirstBroadcastCode);
    }

    // Delivers a copy after the current event, unless the bus is gone by then.
    template <class M>
    void Post(M message)
    {
        QMetaObject::invokeMethod(
            this, [this, message = std::move(message)]() mutable { Send(message); }, Qt::QueuedConnection);
    }

    void Disconnect(const QObject* listener);

private:
    struct Listener {
        QPointer<QObject> object;
        std::function<long(void*)> receive;
    };

    void add(std::type_index type, QObject* listener, std::function<long(void*)> receive);
    long deliver(std::type_index type, void* message, bool broadcast);

    std::map<std::type_index, std::vector<std::shared_ptr<Listener>>> m_listeners;
};

} // namespace Controller
