#include "engine/sync/RegisterSync.h"

#include "engine/core/Registry.h"
#include "engine/sync/SyncService.h"

namespace Engine {

void RegisterSync(Registry& registry)
{
    registry.add(OVServices::ServiceID::Sync, CreateInstance<SyncService>());
}

} // namespace Engine
