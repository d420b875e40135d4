#include "journeys/survival/SyncWithAccount.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "support/sync/LoopbackSyncServer.h"

#include <QTest>

namespace {

class Waiting final : public CBaseObject<Quillmark::ISyncObserver> {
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

} // namespace

Quillmark::SyncOutcome SyncWithAccount(OVServices::IDatabase& library, std::chrono::milliseconds longest)
{
    auto waiting = CreateInstance<Waiting>();
    CBasePtr<Quillmark::ISyncRun> run;
    ThrowOnError(GetSyncService()->StartSync(
        library, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, waiting, run));
    if (!QTest::qWaitFor([&] { return waiting->done; }, static_cast<int>(longest.count()))) {
        run->Cancel();
        (void)QTest::qWaitFor([&] { return waiting->done; }, 60'000);
    }
    return waiting->outcome;
}
