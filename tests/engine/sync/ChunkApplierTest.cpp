#include "engine/store/StoreTest.h"

#include "engine/store/Transaction.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/sync/ChunkApplier.h"
#include "web/TransferDetails.h"

namespace {

using namespace Engine;
using QMWebSync::CSyncChunk;

// A group that both this library and the server renamed since the last sync: the newer name stays, and on
// equal ages the library's own.
TEST(ChunkApplier, AGroupChangedOnBothSidesKeepsTheNewerNameAndOnEqualAgesItsOwn)
{
    struct Case {
        std::int64_t serverYounger; // Milliseconds by which the server's change is the more recent.
        const char* name;
    };
    const Case cases[] = {{1, "Theirs"}, {0, "Mine"}, {-1, "Mine"}};
    for (const Case& each : cases) {
        TestLibrary testLibrary;
        Library& library = Library::Of(*testLibrary);
        const std::string id = NewGroup(*testLibrary, "Methods")->GetID();
        const SyncItem item{SyncItemType::Group, 0, id};
        {
            Transaction transaction(library);
            SyncItems::sent(transaction, *SyncItems(library).of(item), "G1", 5);
            transaction.commit();
        }
        ASSERT_OK(GroupOf(*testLibrary, id)->SetName("Mine"));
        const std::int64_t changed = library.groups().find(id)->modified;

        SyncContext context{.library = &library, .bag = Transfer::ITransferDetailsImp::CreateInstance()};
        context.startTime = changed + 4000;
        const std::int64_t serverNow = changed + 3'600'000;
        context.put(Transfer::kSyncCurrentTime, serverNow);
        context.chunks.push_back(CSyncChunk{.kind = QMWebSync::kChunkGroup,
                                            .guid = "G1",
                                            .usn = 9,
                                            .updated = serverNow - 4000 + each.serverYounger,
                                            .name = "Theirs",
                                            .groupType = "1"});
        ChunkApplier(context).applySome(std::chrono::milliseconds(15));
        EXPECT_EQ(GroupOf(*testLibrary, id)->GetName(), each.name) << each.serverYounger;
    }
}

} // namespace
