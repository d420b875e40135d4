/*
 * Starts a sync and serves Qt events until the observer reports its end, for at most two minutes.
 * The events must be served here, since the caller is blocked meanwhile. A timeout and a nonzero
 * outcome throw different messages, the latter with the run's own status.
 */
#include "support/sync/SyncElsewhere.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/ISyncService.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/WaitingObserver.h"

#include <QTest>

#include <stdexcept>

void SyncElsewhere(TestLibrary& library)
{
    const auto observer = CreateInstance<WaitingObserver>();
    CBasePtr<Quillmark::ISyncRun> run;
    FailOnError(GetSyncService()->StartSync(
        *library, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, observer, run));
    if (!QTest::qWaitFor([&] { return observer->done; }, 120000))
        throw std::runtime_error("The sync elsewhere did not end.");
    if (observer->outcome.status != 0)
        throw std::runtime_error("The sync elsewhere failed with " +
                                 std::to_string(observer->outcome.status) + ": " + observer->outcome.message);
}
