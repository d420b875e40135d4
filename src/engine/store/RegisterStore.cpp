/*
 * Adds one instance of each store service to the registry under its own ID, and gives the idle
 * service one task that goes over the libraries of Library::All. The task looks the libraries up
 * anew at each run, so it holds no pointer to one between runs.
 */
#include "engine/store/RegisterStore.h"

#include "engine/core/IdleService.h"
#include "engine/core/Registry.h"
#include "engine/store/Library.h"
#include "engine/store/api/DatabaseExtension.h"
#include "engine/store/api/DatabaseScrap.h"
#include "engine/store/api/DatabaseService.h"
#include "engine/store/api/GroupStamps.h"
#include "engine/store/api/GroupsExtension.h"
#include "engine/store/api/RecordListExtension.h"
#include "engine/store/api/RecordParser.h"

using namespace OVServices;

namespace Engine {

void RegisterStore(Registry& registry)
{
    registry.add(CoreServiceID::Database, CreateInstance<DatabaseService>());
    registry.add(ServiceID::RecordParser, CreateInstance<RecordParser>());
    registry.add(ServiceID::DatabaseExtension, CreateInstance<DatabaseExtension>());
    registry.add(ServiceID::RecordListExtension, CreateInstance<RecordListExtension>());
    registry.add(ServiceID::GroupStamps, CreateInstance<GroupStamps>());
    registry.add(ServiceID::GroupsExtension, CreateInstance<GroupsExtension>());
    registry.add(ServiceID::DatabaseScrap, CreateInstance<DatabaseScrap>());

    // So that a copy of the library file alone has everything.
    IdleService::instance().addTask([] {
        for (const auto& library : Library::All()) {
            // Keeping the sort comes before the checkpoint, so that whatever it writes to the
            // library can be taken along by the same pass rather than wait for the next.
            library->keepSortIfDue();
            library->checkpointIfDue();
        }
        return false;
    });
}

} // namespace Engine
