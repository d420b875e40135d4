#include "engine/store/StoreTest.h"

#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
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
        EXPECT_THAT(takeChanges(), ElementsAre("1:9", "4:1", "8:1", "16:1"));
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
        auto changes =
            column("SELECT kind || ':' || actions FROM sync_item WHERE actions AND changed_at ORDER BY kind");
        write("UPDATE sync_item SET actions = 0");
        return changes;
    }

    TestLibrary library;
    RecordId id = library.add({{Field::Title, L"Synced"}});
    CBasePtr<IGroup> group = NewGroup(*library, "Group");
};

} // namespace

TEST_F(SyncTracking, NotesWhatChangedAndLeavesTombstones)
{
    library.change(id, {{Field::Rating, L"40"}, {Field::ReadStatus, L"1"}});
    EXPECT_THAT(takeChanges(), ElementsAre("1:48"));
    ASSERT_OK(group->AddRecord(id));
    ASSERT_OK(group->SetName("Renamed"));
    EXPECT_THAT(takeChanges(), ElementsAre("1:2", "8:1"));
    LinkCounts counts;
    ASSERT_OK(GetDatabaseExtension()->RenameAttachments(*library.all(), {RenameOptions::Scheme::Title},
                                                        nullptr, counts));
    // A renamed file's bytes are as they were.
    EXPECT_THAT(takeChanges(), ElementsAre("1:8", "4:128"));
    EXPECT_THAT(column("SELECT guid FROM sync_item WHERE kind = 4"), ElementsAre("guid4"));

    library.change(id, {{Field::FileAttachments, L""}});
    const auto trashed = Trash(library, {id, library.add({{Field::Title, L"Never sent"}})});
    EXPECT_THAT(takeChanges(), testing::UnorderedElementsAre("1:74", "1:65"));
    ASSERT_OK(library.trash()->DeleteRecords(*trashed, nullptr));
    ASSERT_OK(GroupsOf(*library)->DeleteGroup(group->GetID()));
    ASSERT_OK(GetGroupsExtension()->DeleteSet(*GroupsOf(*library), "set"));
    EXPECT_THAT(column("SELECT guid FROM sync_tombstone WHERE usn = 7 ORDER BY kind"),
                ElementsAre("guid1", "guid4", "guid8", "guid16"));
    EXPECT_THAT(column("SELECT kind FROM sync_item"), IsEmpty());
}

TEST_F(SyncTracking, TheServersOwnChangesAreNotSentBack)
{
    Library::Of(*library).sync().setBatchMode(true);
    library.change(id, {{Field::Title, L"From the server"}});
    library.add({{Field::Title, L"New there"}});
    ASSERT_OK(GroupsOf(*library)->DeleteGroup(group->GetID()));
    EXPECT_THAT(takeChanges(), IsEmpty());
    EXPECT_THAT(column("SELECT guid FROM sync_tombstone"), IsEmpty());
    EXPECT_THAT(column("SELECT record FROM sync_item WHERE kind = 1"), ElementsAre("1", "2"));
}

TEST_F(SyncTracking, AFileWrittenAnewIsSentAgain)
{
    const std::string link = TextOf(id, Field::FileAttachments);
    const RecordId other = library.add({{Field::Title, L"Other"}});
    takeChanges();
    ASSERT_OK(FilesOf(*library)->FileChanged(id.number, link));
    EXPECT_THAT(takeChanges(), ElementsAre("1:8", "4:1"));
    ASSERT_OK(FilesOf(*library)->FileChanged(id.number, "attached-doc://elsewhere/other.pdf"));
    ASSERT_OK(FilesOf(*library)->FileChanged(other.number, link));
    EXPECT_THAT(takeChanges(), IsEmpty());
}
