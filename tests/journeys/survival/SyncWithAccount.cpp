/*
 * Starts a sync run with the loopback account and blocks the test until the observer reports the
 * end, cancelling a run that exceeds its limit.
 */
#include "journeys/survival/SyncWithAccount.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "support/sync/LoopbackSyncServer.h"

#include <QTest>

Quillmark::SyncOutcome SyncWithAccount(OVServices::IDatabase& library, std::chrono::milliseconds longest)
{
    return SyncWithAccount(library, longest, CreateInstance<WaitingObserver>());
}

Quillmark::SyncOutcome SyncWithAccount(OVServices::IDatabase& library, std::chrono::milliseconds longest,
                                       CBasePtr<WaitingObserver> waiting)
{
    CBasePtr<Quillmark::ISyncRun> run;
    ThrowOnError(GetSyncService()->StartSync(
        library, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, waiting, run));
    // qWaitFor keeps processing events while it waits.
    if (!QTest::qWaitFor([&] { return waiting->done; }, static_cast<int>(longest.count()))) {
        // After cancelling, the run gets up to a minute to report its end, so the outcome is
        // normally filled in before it is read.
        run->Cancel();
        (void)QTest::qWaitFor([&] { return waiting->done; }, 60'000);
    }
    return waiting->outcome;
}
