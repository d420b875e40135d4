#include "platform/events/EventEndpoint.h"

#include <QCoreApplication>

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
    if (!endpoint.listen("peer"))
        return 1;
    std::cout << "ready" << std::endl;
    return application.exec();
}
