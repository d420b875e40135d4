#pragma once

#include "services/ISyncService.h"

// Follows a sync run to its end, which it keeps, answering the backup question No and the others as the
// observer does by default.
class WaitingObserver : public CBaseObject<Quillmark::ISyncObserver> {
public:
    void OnSyncProgress(const char*, long, long) override {}
    int AskBackup() override { return 7; }
    void OnSyncFinished(const Quillmark::SyncOutcome& finished) override
    {
        outcome = finished;
        done = true;
    }

    Quillmark::SyncOutcome outcome;
    bool done = false;
};
