#pragma once

namespace Engine {

class Registry;

// The table of reference types, the transform service and the word lists.
void RegisterTypes(Registry& registry);

} // namespace Engine
