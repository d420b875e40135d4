/*
 * Checks what a library notes for synchronisation when records, files, groups and sets change, by
 * running library operations and then reading the sync_item and sync_tombstone tables with SQL.
 * The fixture starts from four items made to look already sent. A test makes a change, then
 * takeChanges reports the pending action bits and clears them, so a report covers what happened
 * since the previous one. The last two tests instead compare two routes to the same rows: one call
 * per record against one call for many, and single inserts against an importer.
 */
#include "engine/store/StoreTest.h"

#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/store/records/RecordStore.h"
#include "services/IGroupsExtension.h"

using namespace Engine;

namespace {

// A library with a record that has a file, a group and a set, all of which the server knows.
class SyncTracking : public testing::Test {
protected:
    void SetUp() override
    {
        library.attach(id, library.folder().write("paper.pdf", "text"));
        ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*library), {"set", "Set"}));
        // Record, file, group and set appear as kinds 1, 4, 8 and 16. The record's 9 is 1 for its
        // content plus 8 for the attached file. Taking the changes here means a test starts with
        // nothing pending.
        EXPECT_THAT(takeChanges(), ElementsAre("1:9", "4:1", "8:1", "16:1"));
        // One row of each kind exists at this point, so the kind alone gives distinct guids, such
        // as guid4 for the file. Records that a test adds later have no guid and usn 0, which
        // marks them as not yet sent.
        write("UPDATE sync_item SET guid = 'guid' || kind, usn = 7");
    }

    void write(Sql sql)
    {
        Transaction transaction(Library::Of(*library));
        transaction.sql().run(sql);
        transaction.commit();
    }

    std::vector<std::string> column(Sql sql)
    {
        std::vector<std::string> texts;
        for (Rows rows = Library::Of(*library).sql().query(sql); rows.next();)
            texts.emplace_back(rows.text(0));
        return texts;
    }

    // As "kind:actions".
    std::vector<std::string> takeChanges()
    {
        // A row is pending when both actions and changed_at are nonzero. Rows of one kind have no
        // order among themselves, so expectations for several records are unordered or use equal
        // strings.
        auto changes =
            column("SELECT kind || ':' || actions FROM sync_item WHERE actions AND changed_at ORDER BY kind");
        // Clears the action bits alone; guid, usn, revision and the times stay, so revisions can
        // still be compared across a call.
        write("UPDATE sync_item SET actions = 0");
        return changes;
    }

    // The order of these members matters: the record and the group are created in the library, so
    // it has to be constructed first.
    TestLibrary library;
    RecordId id = library.add({{Field::Title, L"Synced"}});
    CBasePtr<IGroup> group = NewGroup(*library, "Group");
};

} // namespace

TEST_F(SyncTracking, NotesWhatChangedAndLeavesTombstones)
{
    // Rating (32) and ReadStatus (16) have bits of their own, so both together give 48 and the
    // content bit 1 stays unset.
    library.change(id, {{Field::Rating, L"40"}, {Field::ReadStatus, L"1"}});
    EXPECT_THAT(takeChanges(), ElementsAre("1:48"));
    ASSERT_OK(group->AddRecord(id));
    ASSERT_OK(group->SetName("Renamed"));
    EXPECT_THAT(takeChanges(), ElementsAre("1:2", "8:1"));
    LinkCounts counts;
    // The record gets 8 because its link changes, and the file gets 128 instead of the 1 that
    // stands for new bytes. The guid is kept, so it remains the same item to the server.
    ASSERT_OK(GetDatabaseExtension()->RenameAttachments(*library.all(), {RenameOptions::Scheme::Title},
                                                        nullptr, counts));
    // A renamed file's bytes are as they were.
    EXPECT_THAT(takeChanges(), ElementsAre("1:8", "4:128"));
    EXPECT_THAT(column("SELECT guid FROM sync_item WHERE kind = 4"), ElementsAre("guid4"));

    library.change(id, {{Field::FileAttachments, L""}});
    const auto trashed = Trash(library, {id, library.add({{Field::Title, L"Never sent"}})});
    // 74 is 64 for the Trash, 8 for the link just removed and 2 for leaving the group. The unsent
    // record gives 65 because its content bit 1 was still pending when 64 was added.
    EXPECT_THAT(takeChanges(), testing::UnorderedElementsAre("1:74", "1:65"));
    ASSERT_OK(library.trash()->DeleteRecords(*trashed, nullptr));
    ASSERT_OK(GroupsOf(*library)->DeleteGroup(group->GetID()));
    ASSERT_OK(GetGroupsExtension()->DeleteSet(*GroupsOf(*library), "set"));
    // A tombstone carries over the guid and usn of the deleted row, so usn 7 selects the four
    // items the server knew.
    EXPECT_THAT(column("SELECT guid FROM sync_tombstone WHERE usn = 7 ORDER BY kind"),
                ElementsAre("guid1", "guid4", "guid8", "guid16"));
    EXPECT_THAT(column("SELECT kind FROM sync_item"), IsEmpty());
}

// Records of several groups, and one of none: each leaves every group, stored, and is noted once, its
// revision one higher; the groups that lost one are told so, once each. Back from the Trash, they are noted
// again, and join no group.
TEST_F(SyncTracking, ATrashTakesItsRecordsOutOfEveryGroupAndNotesEachOnce)
{
    // The fixture's record is number 1 and these are 2, 3 and 4. So the first group holds 2 and 4,
    // the second 2 and 3, the untouched one 4, and record 1 is in none.
    const RecordId both = library.add({{Field::Title, L"In both"}}),
                   second = library.add({{Field::Title, L"In the second"}}),
                   stays = library.add({{Field::Title, L"Stays"}});
    ASSERT_OK(group->AddRecords(*ListOf({both, stays})));
    const auto other = NewGroup(*library, "Second", GroupType::Plain, {second, both});
    const auto untouched = NewGroup(*library, "Untouched", GroupType::Plain, {stays});
    const auto revisions = [&] {
        return column(
            "SELECT revision FROM sync_item WHERE kind = 1 AND record IN (1, 2, 3) ORDER BY record");
    };
    const std::vector<std::string> before = revisions();
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    // Reads the stored membership, while NumbersOf asks the group object. Both are checked, so
    // that neither can be updated without the other.
    const auto membersOf = [&](const CBasePtr<IGroup>& of) {
        std::vector<std::string> members;
        for (Rows rows = Library::Of(*library).sql().query(
                 "SELECT record FROM group_member JOIN record_group ON row = group_row WHERE id = ?"
                 " ORDER BY record",
                 of->GetID());
             rows.next();)
            members.emplace_back(rows.text(0));
        return members;
    };
    ASSERT_THAT(membersOf(other), ElementsAre("2", "3"));
    // Drops the bits left by creating and grouping the records, which would otherwise mix with
    // those of the Trash.
    takeChanges();
    const auto trashed = Trash(library, {second, id, both});
    EXPECT_THAT(membersOf(group), ElementsAre("4"));
    EXPECT_THAT(membersOf(other), IsEmpty());
    EXPECT_THAT(membersOf(untouched), ElementsAre("4"));
    EXPECT_THAT(listener->take(), ElementsAre("+3 ~0 -3", "group changed", "group changed"));
    // Record 1 was in no group and gets 64 alone; records 2 and 3 get 64 + 2 = 66. Record 2 left
    // two groups, yet has one row and one revision step.
    EXPECT_THAT(takeChanges(), testing::UnorderedElementsAre("1:64", "1:66", "1:66"));
    std::vector<std::string> after = revisions();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::stoi(after.at(i)), std::stoi(before[i]) + 1) << "record " << i + 1;
    EXPECT_THAT(NumbersOf(*group), ElementsAre(stays.number));
    EXPECT_THAT(NumbersOf(*other), IsEmpty());

    CBasePtr<IRecordList> restored;
    ASSERT_OK(library.trash()->RestoreFromTrash(*trashed, nullptr, restored));
    EXPECT_THAT(listener->take(), ElementsAre("+3 ~0 -3"));
    EXPECT_THAT(takeChanges(), ElementsAre("1:64", "1:64", "1:64"));
    EXPECT_THAT(membersOf(group), ElementsAre("4"));
    EXPECT_THAT(NumbersOf(*other), IsEmpty());
}

TEST_F(SyncTracking, TheServersOwnChangesAreNotSentBack)
{
    // In batch mode changes are stored without becoming pending. The deleted group has a guid, so
    // outside this mode it would leave a tombstone, as in the first test.
    Library::Of(*library).sync().setBatchMode(true);
    library.change(id, {{Field::Title, L"From the server"}});
    library.add({{Field::Title, L"New there"}});
    ASSERT_OK(GroupsOf(*library)->DeleteGroup(group->GetID()));
    EXPECT_THAT(takeChanges(), IsEmpty());
    EXPECT_THAT(column("SELECT guid FROM sync_tombstone"), IsEmpty());
    // The new record still gets its row, so a later local change has something to be noted on.
    EXPECT_THAT(column("SELECT record FROM sync_item WHERE kind = 1"), ElementsAre("1", "2"));
}

TEST_F(SyncTracking, AFileWrittenAnewIsSentAgain)
{
    const std::string link = TextOf(id, Field::FileAttachments);
    const RecordId other = library.add({{Field::Title, L"Other"}});
    takeChanges();
    // New bytes under the same link mark the file with 1 and its record with 8.
    ASSERT_OK(FilesOf(*library)->FileChanged(id.number, link));
    EXPECT_THAT(takeChanges(), ElementsAre("1:8", "4:1"));
    // A link that the record doesn't have, and a record that doesn't have the link, are both
    // accepted without an error and note nothing.
    ASSERT_OK(FilesOf(*library)->FileChanged(id.number, "attached-doc://elsewhere/other.pdf"));
    ASSERT_OK(FilesOf(*library)->FileChanged(other.number, link));
    EXPECT_THAT(takeChanges(), IsEmpty());
}

// Records that the server knows, one not yet sent, one without a row, and a time beyond now; noted in order,
// and also with one noted twice and out of order.
TEST_F(SyncTracking, ManyReferencesAreNotedInOneStatementAsOneAtATime)
{
    library.add({{Field::Title, L"Not sent"}});
    library.add({{Field::Title, L"Without a row"}});
    write("DELETE FROM sync_item WHERE kind = 1 AND record = 3");
    write("UPDATE sync_item SET rating_at = 9000000000000000, revision = 4 WHERE kind = 1 AND record = 1");
    // In the batch mode or not; as one call for them all, or one for each.
    struct Noting {
        bool batch = false;
        bool together = false;
    };
    // Notes the changes in one of the ways and returns the rows as seen inside the transaction.
    // Since it never commits, the next call starts from the same rows and the results can be
    // compared.
    const auto noted = [&](const ReferenceChanges& changes, Noting noting) {
        Library& file = Library::Of(*library);
        file.sync().setBatchMode(noting.batch);
        Transaction transaction(file);
        if (noting.together) {
            file.sync().referencesChanged(transaction, changes);
        } else {
            for (const auto& [number, actions] : changes)
                file.sync().changed(transaction, {SyncItemType::Reference, int(number)}, unsigned(actions));
        }
        file.sync().setBatchMode(false);
        std::vector<std::string> rows;
        // Times equal to the transaction's own are printed as 'now', because two runs happen at
        // different moments and their raw times would differ.
        for (Rows row = transaction.sql().query("SELECT record || ' ' || ifnull(guid, '-') || ' ' || usn || "
                                                "' ' || actions || ' ' || revision"
                                                " || ' ' || iif(changed_at = ?1, 'now', changed_at) || ' ' "
                                                "|| iif(groups_at = ?1, 'now', groups_at)"
                                                " || ' ' || iif(read_status_at = ?1, 'now', read_status_at)"
                                                " || ' ' || iif(rating_at = ?1, 'now', rating_at) || ' ' || "
                                                "iif(trash_at = ?1, 'now', trash_at)"
                                                " FROM sync_item WHERE kind = 1 ORDER BY record",
                                                transaction.nowMilliseconds());
             row.next();)
            rows.emplace_back(row.text(0));
        return rows; // And nothing of it is kept.
    };
    const ReferenceChanges inOrder = {{1, SyncAction::Trash | SyncAction::Content},
                                      {2, SyncAction::Groups | SyncAction::ReadStatus},
                                      {3, SyncAction::Rating}};
    const auto oneAtATime = noted(inOrder, {});
    // Record 1 gets 64 + 1 = 65 and goes from revision 4 to 5. Record 2 adds 2 and 16 to its
    // pending 1, giving 19. Record 3 has no row, so one is inserted at revision 0. Any action sets
    // changed_at as well as its own time.
    EXPECT_THAT(oneAtATime, ElementsAre("1 guid1 7 65 5 now 0 0 9000000000000000 now",
                                        "2 - 0 19 1 now now now 0 0", "3 - 0 32 0 now 0 0 now 0"));
    EXPECT_EQ(noted(inOrder, {.together = true}), oneAtATime);
    EXPECT_EQ(noted(inOrder, {.batch = true, .together = true}), noted(inOrder, {.batch = true}));

    const ReferenceChanges repeated = {{1, SyncAction::Trash},
                                       {2, SyncAction::Groups | SyncAction::ReadStatus},
                                       {3, SyncAction::Rating},
                                       {1, SyncAction::Content | SyncAction::Rating},
                                       {3, 0}};
    const auto repeatedOneAtATime = noted(repeated, {});
    // Record 1 is noted twice, so its bits join to 64 + 1 + 32 = 97 and its revision rises by two
    // to 6. Its rating time lies beyond now and isn't moved back. The second entry for record 3
    // has no actions and leaves revision 0 as it was.
    EXPECT_THAT(repeatedOneAtATime, ElementsAre("1 guid1 7 97 6 now 0 0 9000000000000000 now",
                                                "2 - 0 19 1 now now now 0 0", "3 - 0 32 0 now 0 0 now 0"));
    EXPECT_EQ(noted(repeated, {.together = true}), repeatedOneAtATime);
    EXPECT_EQ(noted(repeated, {.batch = true, .together = true}), noted(repeated, {.batch = true}));

    // Runs of neighbours long enough to be noted by their ranges, of content alone (which leaves the times
    // beyond now as they are) and of the Trash, one of them without a row, and one with other actions
    // between.
    for (int i = 0; i < 150; ++i)
        library.add({{Field::Title, L"Neighbour"}});
    write("DELETE FROM sync_item WHERE kind = 1 AND record = 40");
    ReferenceChanges neighbours;
    // Skipping 2 separates record 1 from the run 3 to 69; record 70 then parts that from the run
    // 71 to 153.
    for (std::int64_t number = 1; number <= 153; ++number) {
        if (number != 2)
            neighbours.push_back({number, number < 70    ? SyncAction::Content
                                          : number == 70 ? SyncAction::Rating
                                                         : SyncAction::Trash});
    }
    const auto neighboursOneAtATime = noted(neighbours, {});
    // Records 3 and 40 had no row, so 151 rows become 153 once both are inserted.
    EXPECT_EQ(neighboursOneAtATime.size(), 153u);
    EXPECT_EQ(neighboursOneAtATime.front(), "1 guid1 7 1 5 now 0 0 9000000000000000 0");
    EXPECT_EQ(noted(neighbours, {.together = true}), neighboursOneAtATime);
}

// An import notes its records at its commit, many at a time, as saving each on its own would: also where the
// change notes more of a record before then, and past a statement's worth.
TEST_F(SyncTracking, AnImportNotesItsRecordsAsSavingEachWould)
{
    // Two more than one statement holds, so the importer's last records need a further statement.
    const int count = int(RecordStore::kRecordsPerStatement) + 2;
    const auto imported = [&](bool oneAtATime) {
        write("DELETE FROM sync_item WHERE kind = 1 AND record > 1");
        Library& file = Library::Of(*library);
        RecordImporter importer(*library);
        Transaction& transaction = importer.transaction();
        // Records of an earlier run stay in the library, so the second run gets higher numbers.
        // The query subtracts this first number to make both runs comparable.
        const int first = file.records().lastNumber() + 1;
        for (int i = 0; i < count; ++i) {
            RecordDraft record;
            record.setText(Field::Title, "Imported " + std::to_string(i));
            if (oneAtATime)
                file.records().insert(transaction, std::move(record), TermUpdate::No);
            else
                importer.add(std::move(record));
        }
        // Notes the second record before the commit. Its row must end with 1 + 2 = 3 and revision
        // 1 on either route, although the importer notes its content only at the commit.
        file.sync().changed(transaction, {SyncItemType::Reference, first + 1}, SyncAction::Groups);
        importer.commit();
        std::vector<std::string> rows;
        for (Rows row =
                 file.sql().query("SELECT (record - ?1) || ' ' || ifnull(guid, '-') || ' ' || actions || ' ' "
                                  "|| revision || ' ' || (changed_at > 0) || (groups_at > 0) || "
                                  "(read_status_at > 0) || (rating_at > 0) || (trash_at > 0) FROM "
                                  "sync_item WHERE kind = 1 AND record >= ?1 ORDER BY record",
                                  first);
             row.next();)
            rows.emplace_back(row.text(0));
        return rows;
    };
    const auto oneAtATime = imported(true);
    ASSERT_EQ(oneAtATime.size(), std::size_t(count));
    // The five digits tell whether the changed, groups, read status, rating and trash times are
    // set, so 11000 means the first two.
    EXPECT_THAT(std::vector(oneAtATime.begin(), oneAtATime.begin() + 3),
                ElementsAre("0 - 1 0 10000", "1 - 3 1 11000", "2 - 1 0 10000"));
    EXPECT_EQ(oneAtATime.back(), std::to_string(count - 1) + " - 1 0 10000");
    EXPECT_EQ(imported(false), oneAtATime);
}
