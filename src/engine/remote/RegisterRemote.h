#pragma once

namespace Engine {

class Registry;

// Online databases.
void RegisterRemote(Registry& registry);

} // namespace Engine
