/*
 * Reads the table of reference types from the application's resources and registers the three
 * services of this folder, failing start-up when the table can't be read.
 */
#include "engine/types/RegisterTypes.h"

#include "engine/core/Guard.h"
#include "engine/core/Registry.h"
#include "engine/types/RefTypeService.h"
#include "engine/types/TransformService.h"
#include "engine/types/WordListService.h"
#include "foundation/files/CFileUtils.h"
#include "platform/Folders.h"

using OVServices::ServiceID;

namespace Engine {

void RegisterTypes(Registry& registry)
{
    const CPath file = CPath(Platform::Folders::resources()) / L"reftypes/ReferenceTypes.ini";
    const auto source = CFileUtils::read(file);
    if (!source) {
        qWarning("Can't read %s", file.utf8().c_str());
        Fail(Status::CannotInitialize);
    }
    // Parsing is done before the first service is added, so a refused entry leaves none of the
    // three registered.
    registry.add(ServiceID::ReferenceTypes, CreateInstance<RefTypeService>(BuiltInTypes::Parse(*source)));
    registry.add(ServiceID::Transform, CreateInstance<TransformService>());
    registry.add(ServiceID::WordLists, CreateInstance<WordListService>());
}

} // namespace Engine
