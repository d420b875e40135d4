#pragma once

namespace Engine {

class Registry;

// Term lists and completion.
void RegisterTerms(Registry& registry);

} // namespace Engine
