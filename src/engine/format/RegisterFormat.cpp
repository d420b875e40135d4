/*
 * Creates one instance of each format service and adds it to the given registry under its own
 * service id.
 */
#include "engine/format/RegisterFormat.h"

#include "engine/core/Registry.h"
#include "engine/format/FormatServices.h"

namespace Engine {

void RegisterFormat(Registry& registry)
{
    registry.add(OVServices::CoreServiceID::Format, CreateInstance<FormatService>());
    registry.add(OVServices::ServiceID::FormatRecordList, CreateInstance<FormatRecordListService>());
}

} // namespace Engine
