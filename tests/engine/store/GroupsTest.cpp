/*
 * Drives groups of records through the engine's group interfaces and compares what open handles,
 * reopened libraries and, in one test, a second connection to the file report. Most tests add
 * numbered records, so that ids[n] is record number n + 1, make groups over them, change something
 * and read members, counts, rules or notifications back. Reopening separates what was stored from
 * what was only held in memory, and groups are then looked up again by ID, since an earlier handle
 * belongs to the closed library. Plain groups hold chosen members, smart and automatic ones
 * computed members, so the same call may end differently by type.
 */
#include "engine/store/StoreTest.h"

#include "engine/store/Library.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/Connection.h"
#include "services/IGroupStamps.h"
#include "services/IGroupsExtension.h"
#include "support/AlertScript.h"
#include "support/HeldPool.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>

TEST(Groups, AreStoredWithTheirRulesAndMembersAndListedByName)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 3));
    const auto ten = NewGroup(*library, "chapter 10", GroupType::Plain, {ids[2]});
    const auto nine = NewGroup(*library, "Unnamed");
    ASSERT_OK(nine->SetName("Chapter 9"));
    // The group starts with record 3. Adding every record skips the one already held and appends
    // the others, giving 3, 1, 2; removing record 1 then leaves 3, 2, the order expected after
    // reopening.
    ASSERT_OK(ten->AddRecords(*library.all()));
    ASSERT_OK(ten->RemoveRecord(ids[0]));
    ASSERT_OK(ten->SetRule("ICON", "1089"));
    ASSERT_OK(ten->SetRule("ICON_LARGE", "1090"));
    // An empty value removes the rule, so reading it later gives NoProperty and not an empty text.
    ASSERT_OK(ten->SetRule("ICON_LARGE", ""));
    NewGroup(*library, "Imported", GroupType::Automatic, ids);
    library.reopen();

    // "Chapter 9" was made second and under another name, so its place at the front comes from its
    // current name and not from the order of creation.
    EXPECT_THAT(GroupsOf(*library)->GetGroupIDs(GroupType::Plain), ElementsAre(nine->GetID(), ten->GetID()));
    EXPECT_THAT(GroupsOf(*library)->GetGroupIDs(GroupType::Plain, false),
                ElementsAre(ten->GetID(), nine->GetID()));
    // "Imported" was made before the reopening and is gone after it: an automatic group lasts only
    // as long as the library is open.
    EXPECT_EQ(GroupsOf(*library)->GetGroupCount(GroupType::Automatic), 0);
    const auto reread = GroupOf(*library, ten->GetID());
    EXPECT_THAT(NumbersOf(*reread), ElementsAre(3, 2));
    std::string rule;
    EXPECT_EQ(reread->GetRule("ICON_LARGE", rule), Status::NoProperty);
    ASSERT_OK(reread->GetRule("ICON", rule));
    EXPECT_EQ(rule, "1089");
    // This handle dates from before the reopening, so it must refuse the change even though its
    // group still exists in the reopened library.
    EXPECT_NE(ten->SetName("Of the closed library"), Status::Ok);
}

TEST(Groups, RefuseRecordsOfAnotherLibraryOrOfTheTrash)
{
    TestLibrary library, other;
    const RecordId own = library.add({{Field::Title, L"Own"}}),
                   foreign = other.add({{Field::Title, L"Foreign"}});
    const RecordId trashed = Trash(library, {library.add({{Field::Title, L"Old"}})})->GetRecordID(0);
    for (const GroupType type : {GroupType::Plain, GroupType::Smart, GroupType::Automatic}) {
        const auto group = NewGroup(*library, "Group", type);
        // One foreign record refuses the whole list. The library's own record, though it comes
        // first, must not be left behind as a member.
        EXPECT_EQ(group->AddRecords(*ListOf({own, foreign})), Status::NotFound);
        EXPECT_EQ(group->GetCount(), 0);
        // A plain group refuses a trashed record outright. A smart group answers Ok but doesn't
        // take it in, and only an automatic group really holds it, so the status alone doesn't
        // tell whether the record became a member.
        EXPECT_EQ(group->AddRecord(trashed) == Status::Ok, type != GroupType::Plain);
        EXPECT_EQ(group->Contains(trashed), type == GroupType::Automatic);
    }
}

// Replacing them all, as a search's results are, or handing it the ids to hold, leaves exactly the new ones,
// in either order, kept through reopening where the group is stored; what is refused leaves them as they
// were.
TEST(Groups, AComputedGroupsMembersAreReplacedWhole)
{
    TestLibrary library, other;
    const auto ids = IdsOf(*AddNumbered(library, 4));
    const RecordId foreign = other.add({{Field::Title, L"Foreign"}});
    for (const GroupType type : {GroupType::Automatic, GroupType::Smart}) {
        const auto group = NewGroup(*library, "Results", type, {ids[0], ids[1]});
        ASSERT_OK(group->ReplaceRecords(*ListOf({ids[2], ids[3]})));
        EXPECT_THAT(IdsOf(*group), ElementsAre(ids[2], ids[3]));
        EXPECT_FALSE(group->Contains(ids[0]));
        ASSERT_OK(group->ReplaceRecords(*ListOf({ids[3], ids[0]})));
        // Only the set of members is checked here, as the list was given against the library's
        // order. TakeRecords below is held to the exact order of its ids.
        EXPECT_THAT(IdsOf(*group), testing::UnorderedElementsAre(ids[0], ids[3]));
        EXPECT_EQ(group->ReplaceRecords(*ListOf({ids[1], foreign})), Status::NotFound);
        EXPECT_THAT(IdsOf(*group), testing::UnorderedElementsAre(ids[0], ids[3]));
        ASSERT_OK(group->TakeRecords({ids[2], ids[1]}));
        EXPECT_THAT(IdsOf(*group), ElementsAre(ids[2], ids[1]));
        EXPECT_EQ(group->TakeRecords({ids[0], foreign}), Status::NotFound);
        EXPECT_THAT(IdsOf(*group), ElementsAre(ids[2], ids[1]));
    }
    // Handing over the ids to hold is for computed groups only; a plain group fails even with a
    // record of its own library.
    EXPECT_EQ(NewGroup(*library, "Plain")->TakeRecords({ids[0]}), Status::Failed);
    const std::string smart = GroupsOf(*library)->GetGroupIDs(GroupType::Smart).front();
    library.reopen();
    // The smart group is looked up again after each reopening, and each of the two ways to replace
    // members gets its own reopening, so that both are shown to reach the file.
    ASSERT_OK(GroupOf(*library, smart)->ReplaceRecords(*ListOf({ids[1], ids[2]})));
    library.reopen();
    EXPECT_THAT(IdsOf(*GroupOf(*library, smart)), ElementsAre(ids[1], ids[2]));
    ASSERT_OK(GroupOf(*library, smart)->TakeRecords({ids[3]}));
    library.reopen();
    EXPECT_THAT(IdsOf(*GroupOf(*library, smart)), ElementsAre(ids[3]));
}

// Four calls succeed without a notification: replacing a smart group's computed members, stamping
// it, giving a group the name it already has, and emptying an empty group. The three after them
// are each told once, in the order made.
TEST(Groups, OnlyRealChangesAreNotified)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 2);
    const auto plain = NewGroup(*library, "Plain"), smart = NewGroup(*library, "Smart", GroupType::Smart);
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);

    ASSERT_OK(smart->ReplaceRecords(*records));
    ASSERT_OK(GetGroupStamps()->SetCurrent(*smart, true));
    ASSERT_OK(plain->SetName("Plain"));
    ASSERT_OK(plain->RemoveAll());
    EXPECT_THAT(listener->take(), IsEmpty());

    ASSERT_OK(plain->AddRecords(*records));
    ASSERT_OK(smart->SetRule("SEARCH", "<QMQuery/>"));
    ASSERT_OK(GroupsOf(*library)->DeleteGroup(plain->GetID()));
    EXPECT_THAT(listener->take(), ElementsAre("group changed", "group changed", "group deleted"));
    // The handle outlives its group, but a change through it finds nothing to change.
    EXPECT_EQ(plain->AddRecords(*records), Status::NotFound);
}

TEST(Groups, AStampLastsThroughReopeningUntilARecordOrTheRuleChanges)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 2);
    auto smart = NewGroup(*library, "Smart", GroupType::Smart, IdsOf(*records));
    // The lambdas capture the group's variable by reference, so the rule is set through the handle
    // fetched after the latest reopening and not through the first one.
    const std::function<void()> changes[] = {
        [&] { library.change(records->GetRecordID(0), {{Field::Rating, L"20"}}); },
        [&] { library.add({{Field::Title, L"New"}}); },
        [&] { ThrowOnError(smart->SetRule("SEARCH", "another")); },
    };
    for (const auto& change : changes) {
        // On the first round this shows that a new group has no stamp. On later rounds it shows
        // that the stamp lost to the previous change is still lost after reopening.
        EXPECT_FALSE(GetGroupStamps()->IsCurrent(*smart));
        ASSERT_OK(GetGroupStamps()->SetCurrent(*smart, true));
        library.reopen();
        smart = GroupOf(*library, smart->GetID());
        EXPECT_TRUE(GetGroupStamps()->IsCurrent(*smart));
        EXPECT_EQ(smart->GetCount(), 2);
        change();
        EXPECT_FALSE(GetGroupStamps()->IsCurrent(*smart));
        library.reopen();
        smart = GroupOf(*library, smart->GetID());
    }
}

// A group's members are read the first time they are asked for, after whatever changed them since the
// opening.
TEST(Groups, MembersFirstAskedForAfterTheLibraryChangedAreTheCurrentOnes)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 5));
    const auto computed = NewGroup(*library, "Smart", GroupType::Smart, ids);
    ASSERT_OK(GetGroupStamps()->SetCurrent(*computed, true));
    const std::string plain = NewGroup(*library, "Plain", GroupType::Plain, ids)->GetID(),
                      smart = computed->GetID(),
                      added = NewGroup(*library, "Added", GroupType::Plain, {ids[0]})->GetID();
    library.reopen();
    // The handles are taken before the changes but not asked for members until after them, so this
    // first reading must already reflect what happened in between.
    const auto handles = {GroupOf(*library, plain), GroupOf(*library, smart), GroupOf(*library, added)};
    Trash(library, {ids[0]});
    ASSERT_OK(library->DeleteRecords(*ListOf({ids[1]}), nullptr));
    ASSERT_OK(GroupOf(*library, added)->AddRecord(ids[4]));
    for (const auto& group : handles) {
        // Record 1 is trashed and record 2 deleted, which leaves 3, 4, 5 of the full groups.
        // "Added" held only record 1 and gained record 5 through a different handle, so it is left
        // with 5 alone.
        const Numbers current = group->GetID() == added ? Numbers{5} : Numbers{3, 4, 5};
        EXPECT_EQ(NumbersOf(*group), current) << group->GetName();
    }

    library.reopen();
    // The rule is changed and the plain group deleted before any members are read in this opening;
    // the smart group's stored members must survive that.
    ASSERT_OK(GroupOf(*library, smart)->SetRule("SEARCH", "<QMQuery/>"));
    EXPECT_FALSE(GetGroupStamps()->IsCurrent(*GroupOf(*library, smart)));
    ASSERT_OK(GroupsOf(*library)->DeleteGroup(plain));
    library.reopen();
    EXPECT_THAT(GroupsOf(*library)->GetGroupIDs(GroupType::Plain), ElementsAre(added));
    EXPECT_THAT(NumbersOf(*GroupOf(*library, smart)), ElementsAre(3, 4, 5));
}

// Many memberships changed at once are the group's at once, told as its change and no record's, and the
// file's once stored aside, with their notes for sync, in their order; a change asked for meanwhile waits for
// it. A change that the file can't take is taken back, and the user is told.
TEST(Groups, ManyMembersChangedAreTheGroupsAtOnceAndTheFilesOnceStored)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 1500));
    const auto group = NewGroup(*library, "Many", GroupType::Plain, {ids[9]});
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    Engine::Library& engine = Engine::Library::Of(*library);
    const std::int64_t changeCount = engine.changeCount();
    // A separate connection sees only what has been committed to the file, while the group's
    // handle shows the change at once. The two are compared to tell the stages apart.
    Engine::Connection file(library.path(), Engine::Connection::Mode::ReadOnly);
    const auto stored = [&](Engine::Sql sql) { return file.integer(sql).value_or(-1); };
    std::vector<RecordId> reversed(ids.rbegin(), ids.rend());
    // Below this size the change wouldn't be stored aside, and the checks on the delay would test
    // nothing.
    ASSERT_GE(reversed.size(), Engine::RecordStore::kStoredAsideFrom);

    // Holding the global thread pool keeps the storing from running, so the file still has one
    // member while the group already counts 1500.
    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    ASSERT_OK(group->AddRecords(*ListOf(reversed)));
    EXPECT_EQ(group->GetCount(), 1500);
    // Record 10 was there first and keeps row 0; the reversed list follows it, starting with
    // record 1500.
    EXPECT_EQ(group->GetRecordID(1).number, 1500);
    EXPECT_THAT(listener->take(), ElementsAre("group changed"));
    EXPECT_EQ(stored("SELECT count(*) FROM group_member"), 1);
    pool.reset();
    // With the pool released, this second change waits for the first to be stored, which is why
    // all 1500 sync notes are in the file right after it. Removing records 1 to 1100 leaves 400,
    // from 1500 down to 1101.
    ASSERT_OK(group->RemoveRecords(*ListOf(std::vector(ids.begin(), ids.begin() + 1100))));
    EXPECT_EQ(stored("SELECT count(*) FROM sync_item WHERE kind = 1 AND actions & 2"), 1500);
    EXPECT_EQ(group->GetCount(), 400);
    EXPECT_TRUE(engine.isChangingAside());
    engine.awaitChangeAside();
    EXPECT_EQ(stored("SELECT count(*) FROM group_member"), 400);
    EXPECT_EQ(engine.changeCount(), changeCount);
    EXPECT_THAT(listener->take(), ElementsAre("group changed"));
    library.reopen();
    (void)listener->take();
    const auto reread = GroupOf(*library, group->GetID());
    EXPECT_EQ(reread->GetCount(), 400);
    EXPECT_EQ(reread->GetRecordID(0).number, 1500);
    EXPECT_EQ(reread->GetRecordID(399).number, 1101);

    AlertScript alerts;
    library->AddNotifyCallback(listener);
    Engine::Connection other(library.path(), Engine::Connection::Mode::ReadWrite);
    // Takes SQLite's write lock, so the library's own connection can't store the next change while
    // this transaction is open.
    other.run("BEGIN IMMEDIATE");
    ASSERT_OK(reread->AddRecords(*library.all()));
    EXPECT_EQ(reread->GetCount(), 1500);
    // Until SQLite gives up waiting for the other connection.
    while (Engine::Library::Of(*library).isChangingAside())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    other.run("ROLLBACK");
    EXPECT_EQ(reread->GetCount(), 400);
    // The first notification is for the change, the second for taking it back when the members
    // return to 400.
    EXPECT_THAT(listener->take(), ElementsAre("group changed", "group changed"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"Busy")));
    library.reopen();
    EXPECT_EQ(GroupOf(*library, group->GetID())->GetCount(), 400);
}

TEST(Groups, AutomaticOnesAreMadeOnceAndWorkInAReadOnlyLibrary)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 2));
    library.reopen(true);
    const auto first = NewGroup(*library, "Unfiled", GroupType::Automatic, {ids[0]});
    // Asking again under the same name gives the existing group with the new members in place of
    // the old, so the first handle now shows record 2 instead of record 1.
    EXPECT_EQ(NewGroup(*library, "Unfiled", GroupType::Automatic, {ids[1]})->GetID(), first->GetID());
    EXPECT_THAT(NumbersOf(*first), ElementsAre(2));
    ASSERT_OK(first->SetRule("SEARCH", "<QMQuery/>"));
    ASSERT_OK(GroupsOf(*library)->DeleteGroup(first->GetID()));
}

TEST(GroupSets, ComeInListOrder)
{
    TestLibrary library;
    const auto groups = GroupsOf(*library);
    const auto extension = GetGroupsExtension();
    const std::string kept = NewGroup(*library, "Kept")->GetID(),
                      deleted = NewGroup(*library, "Deleted")->GetID();
    ASSERT_OK(extension->WriteSet(*groups, {"a", "Ünë", {deleted, kept}}));
    // The list names "b" before that set is written. Writing it afterwards must keep its place
    // ahead of "a" and its collapsed state.
    ASSERT_OK(extension->WriteSetList(*groups, std::vector<GroupSetListEntry>{{"b", true}, {"a", false}}));
    ASSERT_OK(extension->WriteSet(*groups, {"b", "Second"}));
    ASSERT_OK(groups->DeleteGroup(deleted));

    std::vector<StoredGroupSet> sets;
    ASSERT_OK(extension->GetGroupSets(*groups, sets));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "Second");
    // The set was written with both groups; the one deleted since is left out.
    EXPECT_THAT(sets[1].memberIds, ElementsAre(kept));

    ASSERT_OK(extension->DeleteSet(*groups, "a"));
    std::vector<GroupSetListEntry> list;
    ASSERT_OK(extension->ReadSetList(*groups, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].collapsed);
    EXPECT_EQ(extension->ReadSet(*groups, "a", sets[0]), Status::NotFound);
}

// A large library's plain groups are counted ahead as it opens; a change before the first count leaves those
// counts unused.
TEST(Groups, CountsAheadAsALargeLibraryOpensAreTheCurrentOnes)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, Engine::GroupStore::kCountAheadFrom));
    const std::string all = NewGroup(*library, "All", GroupType::Plain, ids)->GetID(),
                      few = NewGroup(*library, "Few", GroupType::Plain, {ids[0], ids[1], ids[2]})->GetID(),
                      none = NewGroup(*library, "None")->GetID();
    const auto counts = [&] {
        return std::vector{GroupOf(*library, all)->GetCount(), GroupOf(*library, few)->GetCount(),
                           GroupOf(*library, none)->GetCount()};
    };
    const int whole = Engine::GroupStore::kCountAheadFrom;
    library.reopen();
    EXPECT_THAT(counts(), ElementsAre(whole, 3, 0));

    library.reopen();
    Trash(library, {ids[1], ids[9]});
    // Both trashed records were in "All", but only ids[1] was in "Few", so they fall by two and by
    // one.
    EXPECT_THAT(counts(), ElementsAre(whole - 2, 2, 0));

    library.reopen();
    ASSERT_OK(GroupOf(*library, none)->AddRecords(*ListOf({ids[5]})));
    ASSERT_OK(library->DeleteRecords(*ListOf({ids[0]}), nullptr));
    // The records trashed earlier stay out of the counts. Deleting ids[0] takes one more from both
    // groups, leaving "Few" with ids[2] only, and "None" now has the record just added.
    EXPECT_THAT(counts(), ElementsAre(whole - 3, 1, 1));
}
