/*
 * Adds a factory by which all remote databases made share one store of typed credentials, created
 * at registration.
 */
#include "engine/remote/RegisterRemote.h"

#include "engine/core/Registry.h"
#include "engine/remote/RemoteDatabase.h"

namespace Engine {

void RegisterRemote(Registry& registry)
{
    registry.addFactory(
        OVServices::ServiceID::RemoteDatabase,
        [typed = std::make_shared<TypedCredentials>()] { return CreateInstance<RemoteDatabase>(typed); });
}

} // namespace Engine
