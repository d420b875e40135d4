#pragma once

namespace Engine {

class Registry;

// The sync service.
void RegisterSync(Registry& registry);

} // namespace Engine
