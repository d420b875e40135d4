#pragma once

#include "services/IDatabase.h"
#include "services/ISyncService.h"

// Syncs the library with the loopback server's account, to the end of the run.
Quillmark::SyncOutcome SyncWithAccount(OVServices::IDatabase& library);
