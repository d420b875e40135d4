#pragma once

namespace Engine {

class Registry;

// Filter and connection files, and the import of references.
void RegisterImport(Registry& registry);

} // namespace Engine
