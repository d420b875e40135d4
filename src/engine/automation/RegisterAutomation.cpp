/*
 * Enters the two change notices into the registry as services, adds the add-in watcher to the
 * library extensions, and leaves installing the server, with its shared event endpoint, to a
 * callback for the start.
 */
#include "engine/automation/RegisterAutomation.h"

#include "engine/automation/AddinNotices.h"
#include "engine/automation/AutomationServer.h"
#include "engine/core/Registry.h"
#include "platform/events/EventEndpoint.h"

using OVServices::ServiceID;

namespace Engine {

void RegisterAutomation(Registry& registry)
{
    registry.add(ServiceID::ChangedRecordNotification, CreateInstance<NotifyChangedRecord>());
    registry.add(ServiceID::ChangedStylesNotification, CreateInstance<NotifyChangedStyles>());
    LibraryExtension::Add(WatchForAddin);
    registry.onStart([] { InstallAutomationServer(Platform::EventEndpoint::shared()); });
}

} // namespace Engine
