#pragma once

#include "services/IDatabase.h"
#include "services/ISyncService.h"
#include "support/sync/WaitingObserver.h"

#include <chrono>

// Syncs the library with the loopback server's account, to the end of the run. One that takes longer than
// `longest` is cancelled, and ends with status 18 once it has stopped.
Quillmark::SyncOutcome SyncWithAccount(OVServices::IDatabase& library,
                                       std::chrono::milliseconds longest = std::chrono::minutes(2));
// Told to `waiting`, which may follow the run as it goes.
Quillmark::SyncOutcome SyncWithAccount(OVServices::IDatabase& library, std::chrono::milliseconds longest,
                                       CBasePtr<WaitingObserver> waiting);
