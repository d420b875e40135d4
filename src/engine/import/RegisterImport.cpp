/*
 * Adds one instance of each import service to the registry, under the identifier by which it is
 * looked up.
 */
#include "engine/import/RegisterImport.h"

#include "engine/core/Registry.h"
#include "engine/import/ImportExtension.h"
#include "engine/import/ImportService.h"
#include "engine/import/files/ConnectionService.h"

using OVServices::ServiceID;

namespace Engine {

void RegisterImport(Registry& registry)
{
    // Filters need nothing beyond the shared operations, so the template serves them directly,
    // given their folders.
    registry.add(ServiceID::Filters,
                 CreateInstance<FilterService<Quillmark::IFilterService>>(FilterFolders::Filters()));
    registry.add(ServiceID::Connections, CreateInstance<ConnectionService>());
    registry.add(OVServices::CoreServiceID::Import, CreateInstance<ImportService>());
    registry.add(ServiceID::ImportExtension, CreateInstance<ImportExtension>());
}

} // namespace Engine
