#include "engine/sync/SyncTask.h"

#include "support/HeldPool.h"
#include "support/sync/LoopbackSyncServer.h"
#include "web/TransferDetails.h"
#include "web/sync/SyncFailures.h"

#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <optional>

// A cancel that comes while the call waits for a thread of the pool, as a quit does on a busy machine while
// the run's next batch is yet to go, ends it before it begins: else the quit waited for the whole call, as
// long as the server took to answer.
TEST(SyncTaskTest, ACancelBeforeTheCallHasBegunKeepsItFromGoing)
{
    LoopbackSyncServer server;
    const QMWebSync::Bag bag = Transfer::ITransferDetailsImp::CreateInstance();
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.clientAddress().c_str());
    bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "not cancelled");
        Engine::SyncTask task;
        std::optional<int> reported;
        {
            HeldPool busy(*QThreadPool::globalInstance());
            task.Invoke({&QMWebSync::GetSyncState}, bag, [&](int status) { reported = status; });
            if (cancelled)
                task.Cancel();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported.has_value(); }));
        // Not cancelled, it goes, and reports what the server made of it.
        EXPECT_EQ(*reported == QMWebSync::kCancelledSync, cancelled) << *reported;
    }
}
