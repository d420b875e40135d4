#pragma once

namespace Engine {

class Registry;

// The two services that format references.
void RegisterFormat(Registry& registry);

} // namespace Engine
