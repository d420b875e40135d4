#pragma once

namespace Engine {

class Registry;

// Libraries, their records, lists, groups and files.
void RegisterStore(Registry& registry);

} // namespace Engine
