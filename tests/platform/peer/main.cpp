#include "platform/events/EventEndpoint.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <iostream>

using namespace Platform;

// The other program in the tests of events.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    EventEndpoint& endpoint = EventEndpoint::shared();
    endpoint.setHandler('TEST', 'ECHO',
                        [](const Event& event, EventConnection&) { return EventReply{event.parameters}; });
    endpoint.setHandler('TEST', 'BACK',
                        [](const Event& event, EventConnection& sender) { return sender.call(event); });
    endpoint.setHandler('TEST', 'BIG ', [](const Event& event, EventConnection&) {
        return EventReply{std::string(event.parameters.valueOr<std::int64_t>(0), 'x')};
    });
    endpoint.setHandler('TEST', 'THRW', [](const Event&, EventConnection&) -> EventReply {
        throw std::runtime_error("No.");
    });
    endpoint.setHandler('TEST', 'DIE ',
                        [](const Event&, EventConnection&) { return EventReply{std::raise(SIGKILL)}; });
    endpoint.setHandler('TEST', 'HANG',
                        [](const Event&, EventConnection&) { return EventReply{std::raise(SIGSTOP)}; });
    // Calls back with the time-out that the event gives, in milliseconds, and answers the call's error. Once
    // it has waited three times that, or the call has ended, it says 'PAST', and once the call has ended,
    // 'DONE'.
    endpoint.setHandler('TEST', 'ASKU', [](const Event& event, EventConnection& sender) {
        const std::chrono::milliseconds timeout(event.parameters.valueOr<std::int64_t>(0));
        QElapsedTimer waited;
        waited.start();
        bool told = false;
        const auto tellPast = [&] {
            if (!std::exchange(told, true))
                sender.post({'TEST', 'PAST'});
        };
        const EventReply reply = sender.call({'TEST', 'USER'}, timeout, [&] {
            if (waited.elapsed() > 3 * timeout.count())
                tellPast();
            return true;
        });
        tellPast();
        sender.post({'TEST', 'DONE'});
        return EventReply{static_cast<std::int64_t>(reply.error)};
    });
    if (!endpoint.listen("peer"))
        return 1;
    std::cout << "ready" << std::endl;
    return application.exec();
}
