#include "engine/store/StoreTest.h"

#include "engine/store/Transaction.h"
#include "engine/sync/SyncContext.h"
#include "support/FileSizeLimit.h"

#include <optional>
#include <stdexcept>

namespace {

using namespace Engine;

// A change of the numbers that is undone, thrown out midway or refused by a full disk as it commits, leaves
// them as the library holds them: the upload's answer stored once the library lets it takes the server's
// numbers for it as following on from there, where the undone change's would leave the library short of its
// own upload, which the next sync fetches back.
TEST(SyncUsns, FollowWhatTheLibraryCommitted)
{
    using OVServices::DatabaseProperty;
    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "disk full" : "thrown");
        TestLibrary testLibrary;
        Library& library = Library::Of(*testLibrary);
        SyncUsns usns;
        usns.load(library);
        try {
            Transaction transaction(library, Transaction::Durability::Deferred);
            usns.sent(transaction, {1, 2, 3});
            usns.advanceReferences(transaction, 7);
            EXPECT_EQ(usns.get(SyncUsns::References), 7) << "the transaction's own";
            std::optional<FileSizeLimit> full;
            if (!diskFull)
                throw std::runtime_error("undone");
            full.emplace(1);
            transaction.commit();
            ADD_FAILURE() << "committed on a full disk";
        } catch (...) {
        }
        for (const auto key : {SyncUsns::References, SyncUsns::GroupSets, SyncUsns::Groups})
            EXPECT_EQ(usns.get(key), 0);

        {
            Transaction transaction(library, Transaction::Durability::Deferred);
            usns.sent(transaction, {2, 1, 3});
            transaction.commit();
        }
        for (const auto key : {SyncUsns::References, SyncUsns::GroupSets, SyncUsns::Groups})
            EXPECT_EQ(usns.get(key), 3);
        for (const auto property :
             {DatabaseProperty::ReferenceUsn, DatabaseProperty::GroupSetUsn, DatabaseProperty::GroupUsn})
            EXPECT_EQ(library.property(property), "3");
        SyncUsns loaded;
        loaded.load(library);
        EXPECT_EQ(loaded.get(SyncUsns::Groups), 3);
    }
}

} // namespace
