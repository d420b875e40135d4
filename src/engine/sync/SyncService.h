/*
 * Declares the engine's implementation of the sync service interface, through which the rest of
 * the program reaches syncing.
 */
#pragma once

#include "services/ISyncService.h"

namespace Engine {

// Keeps no state of its own: each call names its database, and what lasts between calls is in the
// library or in the run.
class SyncService final : public CBaseObject<Quillmark::ISyncService> {
public:
    Status StartSync(OVServices::IDatabase& database, const Quillmark::SyncAccount& account,
                     CBasePtr<Quillmark::ISyncObserver> observer,
                     CBasePtr<Quillmark::ISyncRun>& run) override;
    Status GetDatabaseSync(OVServices::IDatabase& database,
                           CBasePtr<Quillmark::IDatabaseSync>& sync) override;
    // Unlike StartSync, this waits for the service, so the caller is held until the answer or the
    // failure.
    Status GetConflicts(OVServices::IDatabase& database, const Quillmark::SyncAccount& account,
                        const std::vector<int>& among, OVServices::IProgress* progress,
                        std::vector<Quillmark::SyncConflict>& conflicts,
                        Quillmark::SyncOutcome& outcome) override;
    Status KeepVersion(OVServices::IDatabase& database, int record,
                       const std::string* serverVersion) override;
    Status GetActivities(OVServices::IDatabase& database,
                         std::vector<Quillmark::SyncActivity>& activities) override;
};

} // namespace Engine
