#pragma once

namespace Engine {

class Registry;

void RegisterScan(Registry& registry);

} // namespace Engine
