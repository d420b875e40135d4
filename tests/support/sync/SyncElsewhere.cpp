#include "support/sync/SyncElsewhere.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/ISyncService.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"

#include <QTest>

#include <stdexcept>

namespace {

class Finished final : public CBaseObject<Quillmark::ISyncObserver> {
public:
    void OnSyncProgress(const char*, long, long) override {}
    int AskBackup() override { return 7; }
    void OnSyncFinished(const Quillmark::SyncOutcome& outcome) override
    {
        status = outcome.status;
        message = outcome.message;
    }

    int status = -1;
    std::string message;
};

} // namespace

void SyncElsewhere(TestLibrary& library)
{
    const auto observer = CreateInstance<Finished>();
    CBasePtr<Quillmark::ISyncRun> run;
    FailOnError(GetSyncService()->StartSync(
        *library, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, observer, run));
    if (!QTest::qWaitFor([&] { return observer->status >= 0; }, 120000))
        throw std::runtime_error("The sync elsewhere did not end.");
    if (observer->status != 0)
        throw std::runtime_error("The sync elsewhere failed with " + std::to_string(observer->status) + ": " +
                                 observer->message);
}
