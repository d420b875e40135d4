#include "engine/sync/SyncService.h"

#include "engine/core/Guard.h"
#include "engine/sync/DatabaseSync.h"
#include "engine/sync/SyncRun.h"

namespace Engine {

Status SyncService::StartSync(OVServices::IDatabase& database, const Quillmark::SyncAccount& account,
                              CBasePtr<Quillmark::ISyncObserver> observer, CBasePtr<Quillmark::ISyncRun>& run)
{
    return Guard([&] {
        Library& library = Library::Of(database);
        library.requireWritable();
        Require(!SyncRun::IsSyncing(library), Status::Busy);
        run = SyncRun::Start(library, account, std::move(observer));
    });
}

Status SyncService::GetDatabaseSync(OVServices::IDatabase& database, CBasePtr<Quillmark::IDatabaseSync>& sync)
{
    return Guard([&] { sync = CreateInstance<DatabaseSync>(Library::Of(database)); });
}

} // namespace Engine
