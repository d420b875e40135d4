/*
 * Checks how ChunkApplier settles a rename made on both sides, for a group and for a set, with no
 * server involved. Each case builds a fresh library, records the item as already sent under a
 * GUID, renames it locally, and then applies one hand-made chunk with that GUID. The chunk's time
 * is derived from the stored time of the local rename, so the result doesn't depend on how fast
 * the test runs.
 */
#include "engine/store/StoreTest.h"

#include "engine/store/Transaction.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/sync/ChunkApplier.h"
#include "services/IGroupsExtension.h"
#include "web/TransferDetails.h"

namespace {

using namespace Engine;
using QMWebSync::CSyncChunk;

// A group or a set that both this library and the server renamed since the last sync: the newer name stays,
// and on equal ages the library's own.
TEST(ChunkApplier, AGroupOrSetChangedOnBothSidesKeepsTheNewerNameAndOnEqualAgesItsOwn)
{
    struct Case {
        std::int64_t serverYounger; // Milliseconds by which the server's change is the more recent.
        const char* name;
    };
    const Case cases[] = {{1, "Theirs"}, {0, "Mine"}, {-1, "Mine"}};
    for (const bool isSet : {false, true}) {
        for (const Case& each : cases) {
            SCOPED_TRACE(isSet ? "set" : "group");
            TestLibrary testLibrary;
            Library& library = Library::Of(*testLibrary);
            const std::string groupId = NewGroup(*testLibrary, "Methods")->GetID();
            if (isSet)
                ASSERT_OK(
                    GetGroupsExtension()->WriteSet(*GroupsOf(*testLibrary), {"set", "Methods", {groupId}}));
            const SyncItem item = isSet ? SyncItem{SyncItemType::GroupSet, 0, "set"}
                                        : SyncItem{SyncItemType::Group, 0, groupId};
            {
                // This comes before the local rename, so that "Mine" is a change made after the
                // item was sent. The chunk below finds the item by "G1", and its number 9 is later
                // than the 5 recorded here.
                Transaction transaction(library);
                SyncItems::sent(transaction, *SyncItems(library).of(item), "G1", 5);
                transaction.commit();
            }
            StoredGroupSet set;
            std::int64_t changed = 0;
            if (isSet) {
                ASSERT_OK(
                    GetGroupsExtension()->WriteSet(*GroupsOf(*testLibrary), {"set", "Mine", {groupId}}));
                ASSERT_OK(GetGroupsExtension()->ReadSet(*GroupsOf(*testLibrary), "set", set));
                changed = set.modified;
            } else {
                ASSERT_OK(GroupOf(*testLibrary, groupId)->SetName("Mine"));
                changed = library.groups().find(groupId)->modified;
            }

            SyncContext context{.library = &library, .bag = Transfer::ITransferDetailsImp::CreateInstance()};
            context.startTime = changed + 4000;
            // The server's clock runs an hour ahead, so only ages can be compared: the local
            // change is 4000 ms old at the start, the server's 4000 - serverYounger. With 1 that
            // is 3999 and "Theirs" wins; raw times would let it win every case.
            const std::int64_t serverNow = changed + 3'600'000;
            context.put(Transfer::kSyncCurrentTime, serverNow);
            context.chunks.push_back(
                CSyncChunk{.kind = isSet ? QMWebSync::kChunkGroupSet : QMWebSync::kChunkGroup,
                           .guid = "G1",
                           .usn = 9,
                           .updated = serverNow - 4000 + each.serverYounger,
                           .name = "Theirs",
                           .groupType = "1"});
            ChunkApplier(context).applySome(std::chrono::milliseconds(15));
            // The set read earlier is a copy from before the chunk, so it is read again.
            if (isSet)
                ASSERT_OK(GetGroupsExtension()->ReadSet(*GroupsOf(*testLibrary), "set", set));
            EXPECT_EQ(isSet ? set.name : GroupOf(*testLibrary, groupId)->GetName(), each.name)
                << each.serverYounger;
        }
    }
}

} // namespace
