#include "desktop/shell/addin/AddinEvents.h"

#include "platform/events/EventEndpoint.h"
#include "widgets/commands/CommandRouter.h"

using namespace Platform;

namespace {

constexpr std::chrono::milliseconds kPingTimeout{333};

constexpr const char* kHasAddinProperty = "hasAddin";

void ping(EventConnection& link)
{
    const auto keptAlive = link.shared_from_this();
    const EventReply reply = link.call({kAddinEventClass, FourCC(AddinEvent::Ping), {}}, kPingTimeout);
    const bool busy = reply.error == EventError::TimedOut;
    link.setProperty(kHasAddinProperty, busy || !reply.value[kResult].isNull());
    CommandRouter::shared().invalidate();
}

} // namespace

std::shared_ptr<EventConnection> WordProcessorLink()
{
    return EventEndpoint::shared().connectTo(kWordProcessorProgram);
}

bool IsINKWRunning()
{
    const auto link = WordProcessorLink();
    if (!link)
        return false;
    if (!link->property(kHasAddinProperty).isValid()) {
        link->setProperty(kHasAddinProperty, true);
        QObject::connect(link.get(), &EventConnection::closed, &CommandRouter::shared(),
                         &CommandRouter::invalidate);
        QTimer::singleShot(0, link.get(), [link = link.get()] { ping(*link); });
    }
    return link->property(kHasAddinProperty).toBool();
}

void SendAE2Addin(AddinEvent event)
{
    if (const auto link = WordProcessorLink())
        link->post({kAddinEventClass, static_cast<FourCC>(event), {}});
}
