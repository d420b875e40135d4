#include "support/sync/SyncElsewhere.h"

#include "gateway/Accessors.h"
#include "services/ISyncService.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class Finished final : public CBaseObject<Quillmark::ISyncObserver> {
public:
    void OnSyncProgress(const char*, long, long) override {}
    int AskBackup() override { return 7; }
    void OnSyncFinished(const Quillmark::SyncOutcome& outcome) override { status = outcome.status; }

    int status = -1;
};

} // namespace

void SyncElsewhere(TestLibrary& library)
{
    const auto observer = CreateInstance<Finished>();
    CBasePtr<Quillmark::ISyncRun> run;
    ASSERT_EQ(GetSyncService()->StartSync(
                  *library, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, observer, run),
              Status::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer->status >= 0; }, 120000));
    ASSERT_EQ(observer->status, 0);
}
