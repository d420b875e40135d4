#include "engine/sync/RegisterSync.h"

#include "engine/core/Guard.h"
#include "engine/core/Registry.h"
#include "engine/store/LibraryExtension.h"
#include "engine/sync/SyncContext.h"
#include "engine/sync/SyncService.h"

namespace Engine {

void RegisterSync(Registry& registry)
{
    registry.add(OVServices::ServiceID::Sync, CreateInstance<SyncService>());
    LibraryExtension::Add([](Library& library) {
        // A library that can't take the setting opens as it is.
        std::ignore = Guard([&] { TakeUsnSetting(library); });
        return std::make_unique<LibraryExtension>();
    });
}

} // namespace Engine
