#pragma once

namespace Platform {
class EventEndpoint;
}

namespace Engine {

// From now on the add-in's calls are answered: those to the server, to its record sets and to the server
// sink.
void InstallAutomationServer(Platform::EventEndpoint& endpoint);

} // namespace Engine
