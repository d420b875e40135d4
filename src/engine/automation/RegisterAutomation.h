#pragma once

namespace Engine {

class Registry;

// The server that answers the add-in, and the notices to it.
void RegisterAutomation(Registry& registry);

} // namespace Engine
