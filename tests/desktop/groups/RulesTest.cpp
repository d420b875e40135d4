/*
 * Checks that groups whose members follow from a rule keep in step with the library: smart groups
 * from a search, combined groups from other groups, Unfiled from what the filing groups don't
 * hold, and Recently Added and Missing Links. A test usually makes groups through the controller,
 * changes references through the fixture or straight through the database, then reads counts, rows
 * or members. The expected numbers build on the four starting references r1 to r4, of which r2 and
 * r3 have the year 2010 and r4 has 1999. Tests of slicing drive SmartGroupRecalcHelper or
 * IUnfiledGroup by hand, on a group made directly in the database, so that they can look between
 * turns.
 */
#include "desktop/groups/GroupsTest.h"
#include "desktop/groups/rules/AutoGroupSettings.h"
#include "desktop/groups/rules/IUnfiledGroup.h"
#include "desktop/groups/rules/SmartGroupRecalcHelper.h"
#include "desktop/shell/groups/IGroupEditors.h"
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "engine/store/Library.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/ServiceText.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IGroupStamps.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// False means either that the group wasn't found or that its stamp is out of date, so a test that
// expects false should also show that the group is there.
bool isStampedCurrent(CGroupController& groups, const std::string& id)
{
    CBasePtr<OVServices::IGroup> group;
    // The lookup has to come first: the group is dereferenced only once GetGroup has filled it in.
    return groups.userGroups()->GetGroup(id, group) == Status::Ok && GetGroupStamps()->IsCurrent(*group);
}

// Stands in for the user in the two editors, and keeps what they were given.
class ScriptedEditors : public Feature, public IGroupEditors {
public:
    void start() override { Providers::application().provide<IGroupEditors>(this); }

    // On entry the search is the one the caller hands to the editor. The swap gives the caller the
    // scripted one and leaves the caller's here for the test to compare. A script is therefore
    // used up by one edit and has to be set again before the next.
    bool editSmartGroup(ILibraryWindow&, std::string_view, std::wstring& name, SearchSpec& search) override
    {
        name = typedName;
        // The parameter hides the member of the same name, hence the explicit this.
        std::swap(search, this->search);
        // True stands for a user who confirmed the editor; cancelling is not played here.
        return true;
    }
    // Swaps as the smart group's editor does, with a query over groups in place of a search.
    bool editCombinedGroup(ILibraryWindow&, std::string_view, std::wstring& name,
                           CSetSearchQuery& query) override
    {
        name = typedName;
        std::swap(query, this->query);
        return true;
    }

    // Given out by both editors. Unlike the search and the query it is copied, so it stays until a
    // test sets another, and the name that the caller passed in is not kept.
    std::wstring typedName;
    SearchSpec search;
    CSetSearchQuery query;
};

class GroupEditingTest : public GroupsTest {
protected:
    FeatureList createFeatures() override
    {
        FeatureList features = CreateFeatures();
        // The assignment inside the call keeps a plain pointer to the object that goes into the
        // list, and sets it anew whenever the features are created.
        features.emplace_back(editors = new ScriptedEditors);
        return features;
    }

    ScriptedEditors* editors = nullptr;
};

} // namespace

// Unfiled first disregards smart groups: with A holding r1 and r2, it has r3 and r4 although S
// shows both. Once smart groups count as filing, A and S cover all four and it drops to 0. Taking
// r4 out of 2010 then leaves r4 alone in it.
TEST_F(GroupsTest, ASmartGroupFollowsEditsAndCanCountAsFiling)
{
    addGroup(L"A", {r1, r2});
    const std::string smart = groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    EXPECT_EQ(shown(), (Ids{r2, r3}));
    change(r4, Field::Year, L"2010");
    EXPECT_EQ(shown(), (Ids{r2, r3, r4}));
    EXPECT_EQ(countOf("Unfiled"), 2);

    EXPECT_TRUE(runOnRow("Unfiled", "groups.unfiledSmartGroups"));
    EXPECT_EQ(countOf("Unfiled"), 0);
    change(r4, Field::Year, L"1999");
    EXPECT_EQ(countOf("S"), 2);
    EXPECT_EQ(countOf("Unfiled"), 1);

    // Both the members and the choice to count smart groups as filing have to outlast the
    // reopening, or Unfiled would be back at r3 and r4.
    reopen();
    EXPECT_TRUE(isStampedCurrent(groups(), smart));
    EXPECT_EQ(countOf("S"), 2);
    EXPECT_EQ(countOf("Unfiled"), 1);
}

namespace {

// More than one slice of references of that year.
CBasePtr<OVServices::IRecordList> ImportOfYear(OVServices::IDatabase& database, int count)
{
    std::string xml(RecordXml::kExportOpening);
    for (int index = 0; index < count; ++index)
        AppendRecordXml(xml, MakeRecord({{Field::Year, L"2010"}}));
    CBasePtr<OVServices::IRecordList> imported;
    // EXPECT rather than ASSERT, as ASSERT returns without a value and can't be used in a function
    // that returns one. The closing text is appended within the call, so the whole document is
    // passed.
    EXPECT_EQ(database.ImportRecords(xml += RecordXml::kExportClosing, nullptr, imported), Status::Ok);
    return imported;
}

// One more than the first slice takes, so that the first slice alone can't cover an import of this
// size.
constexpr int kImported = SmartGroupRecalcHelper::kFirstSlice + 1;

} // namespace

// Tested in slices on the window's thread, or searched aside on the pool and then taken in slices.
class LongRecalculation : public GroupsTest, public testing::WithParamInterface<int> {};

TEST_P(LongRecalculation, ChangesMeanwhileAreNotLost)
{
    const int imported = GetParam();
    const auto records = ImportOfYear(*library().getDatabase(), imported);
    // Smart groups have to count as filing for the check of Unfiled below, which would otherwise
    // hold the imported references too.
    EXPECT_TRUE(runOnRow("Unfiled", "groups.unfiledSmartGroups"));

    const std::string smart = groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    // One round of idle tasks gets the recalculation going, so that the changes below land on
    // references that it may have tested already as well as on those still to come.
    CIdleTaskManager::shared().DoIdleTasks();
    change(r1, Field::Year, L"2010");
    change(r2, Field::Year, L"1990");
    change(r3, Field::Year, L"1990");
    ASSERT_EQ(library().getDatabase()->DeleteRecords(*records->CopyRange(0, 2), nullptr), Status::Ok);

    // S would hold the imported ones with r2 and r3. Those two leave, two imported ones are
    // deleted and r1 joins: imported + 2 - 2 - 2 + 1, which is imported - 1.
    EXPECT_EQ(countOf("S"), imported - 2 + 1);
    // With every reference of 2010 filed by S, what remains is r2, r3 and r4.
    EXPECT_EQ(IdsOf(*groups().recordsOf(rowOf("Unfiled").id)).size(), 3);
    EXPECT_TRUE(isStampedCurrent(groups(), smart));
}

// Each value is one above a limit, the smallest import that passes that limit by itself.
INSTANTIATE_TEST_SUITE_P(SlicedOrAside, LongRecalculation,
                         testing::Values(SmartGroupRecalcHelper::kFirstSlice + 1,
                                         SmartGroupRecalcHelper::kMostSlice + 1));

// While the pool searches, the window's thread has no turn to take: the groups' task is parked, not due, and
// the application still has work. The search's end wakes it, and the members are right once settled.
TEST_F(GroupsTest, ASearchOnThePoolLeavesTheWindowIdle)
{
    constexpr int kImported = SmartGroupRecalcHelper::kMostSlice + 1;
    ImportOfYear(*library().getDatabase(), kImported);
    // Work left over from the import has to be finished first, so that the turns counted below
    // belong to the smart group alone.
    settle();
    CIdleTaskManager& tasks = CIdleTaskManager::shared();

    groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    // No event is served here, so the search's end cannot have been heard yet.
    constexpr int kMostTurns = 100;
    int turns = 0;
    // The bound turns a task that stays due for ever into a failed expectation instead of a test
    // that hangs.
    while (tasks.hasDueTasks() && turns < kMostTurns) {
        tasks.DoIdleTasks();
        ++turns;
    }
    EXPECT_LT(turns, kMostTurns);
    EXPECT_TRUE(tasks.hasWork());

    settle();
    EXPECT_FALSE(tasks.hasWork());
    EXPECT_EQ(countOf("S"), kImported + 2); // With r2 and r3.
}

// The window shows no group that is half tested: the members change once, when the last slice has been, and
// then both those that joined and those that left in any slice have.
TEST_F(GroupsTest, ASlicedSearchChangesTheGroupOnceAllAreTested)
{
    OVServices::IDatabase& database = *library().getDatabase();
    ImportOfYear(database, 3 * kImported);
    // Gives the second query a single match that the first doesn't have, so that between the two
    // runs the whole membership is exchanged.
    change(r1, Field::Year, L"1990");
    CBasePtr<OVServices::IGroups> all;
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(database.GetGroups(all), Status::Ok);
    ASSERT_EQ(all->CreateGroup("Sliced", OVServices::GroupType::Automatic, nullptr, group), Status::Ok);

    SmartGroupRecalcHelper recalc;
    // The counts after each slice but the last, and after that.
    const auto recalculate = [&](const wchar_t* year) {
        // Each run has to start from a full reset: the loop below runs until nothing is left, so
        // the helper would otherwise have nothing to do for the second query. At least one batch
        // is needed for the last count to exist.
        recalc.DoFullReset();
        const std::string query = yearIs(year).make_xml_query();
        std::vector<int> counts;
        while (!recalc.NothingToRecalc()) {
            recalc.RecalcBatch(database, *group, query, false);
            counts.push_back(group->GetCount());
        }
        const int last = counts.back();
        // The last count is split off because it alone may differ; those before it must still show
        // the old membership.
        counts.pop_back();
        return std::pair(counts, last);
    };
    const auto [before, of2010] = recalculate(L"2010");
    // At least two counts before the last, so that the check on each of them isn't met by an empty
    // list.
    EXPECT_GT(before.size(), 1);
    EXPECT_THAT(before, testing::Each(0));
    // The import together with r2 and r3 comes to 3 * kImported + 2.
    EXPECT_GT(of2010, 3 * kImported);

    // While 1990 is being tested the group still shows the whole result for 2010, and only the
    // last batch swaps it for r1.
    EXPECT_THAT(recalculate(L"1990").first, testing::Each(of2010));
    EXPECT_THAT(IdsOf(*group), ElementsAre(r1));
}

// A search of the attached files isn't made aside, where it would hold up the window for the whole list at
// once: its slices find what the search would.
TEST_F(GroupsTest, ALongSearchOfAttachedFilesIsTestedInSlices)
{
    OVServices::IDatabase& database = *library().getDatabase();
    ImportOfYear(database, SmartGroupRecalcHelper::kMostSlice + 1);
    CBasePtr<OVServices::IGroups> all;
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(database.GetGroups(all), Status::Ok);
    ASSERT_EQ(all->CreateGroup("Attached", OVServices::GroupType::Automatic, nullptr, group), Status::Ok);
    const SearchSpec spec{.terms = {{SearchOp::And, Field::AnyFieldAndPdf, L"Any Field + PDF with Notes",
                                     SearchOp::Contains, L"2010"}}};
    const std::string query = spec.make_xml_query();

    SmartGroupRecalcHelper recalc;
    recalc.setWake([] {});
    recalc.DoFullReset();
    int batches = 0;
    for (; !recalc.NothingToRecalc() && batches < 100; ++batches) {
        recalc.RecalcBatch(database, *group, query, false);
        // Looked at after each batch, since a wait in the middle could be over by the time the
        // loop ends.
        EXPECT_FALSE(recalc.isWaiting());
    }
    // The database's own search for the same query is the yardstick. It must find more than the
    // largest slice, or equal members would say nothing about slicing, and the comparison also
    // covers their order.
    CBasePtr<OVServices::IRecordList> found;
    ASSERT_EQ(database.Search(query, nullptr, nullptr, found), Status::Ok);
    EXPECT_GT(found->GetCount(), SmartGroupRecalcHelper::kMostSlice);
    EXPECT_EQ(IdsOf(*group), IdsOf(*found));
}

// It tests only what was created meanwhile, until a group that files references changes.
TEST_F(GroupsTest, UnfiledTakesInNewReferencesAsTheyAreWhenItLooks)
{
    const std::string a = addGroup(L"A", {r1});
    // Counting here makes Unfiled look once before the import, so that what follows tests the
    // later additions and not its first pass.
    EXPECT_EQ(countOf("Unfiled"), 3);
    std::string xml(RecordXml::kExportOpening);
    for (const wchar_t* title : {L"Kept", L"Filed", L"Trashed"})
        AppendRecordXml(xml, MakeRecord({{Field::Title, title}}));
    CBasePtr<OVServices::IRecordList> imported, trashed;
    ASSERT_EQ(library().getDatabase()->ImportRecords(xml += RecordXml::kExportClosing, nullptr, imported),
              Status::Ok);
    // CopyRange takes a start and a count: (2, 1) is the reference titled Trashed, and (1, 1)
    // below is Filed.
    ASSERT_EQ(library().getDatabase()->MoveToTrash(*imported->CopyRange(2, 1), nullptr, trashed), Status::Ok);
    const auto unfiled = [&] { return TextsOf(*groups().recordsOf(rowOf("Unfiled").id), Field::Title); };
    // The three from before, with Kept and Filed.
    EXPECT_EQ(countOf("Unfiled"), 5);
    EXPECT_THAT(unfiled(), Contains("Kept"));
    EXPECT_THAT(unfiled(), Not(Contains("Trashed")));

    CBasePtr<OVServices::IGroups> all;
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(library().getDatabase()->GetGroups(all), Status::Ok);
    ASSERT_EQ(all->GetGroup(a, group), Status::Ok);
    ASSERT_EQ(group->AddRecords(*imported->CopyRange(1, 1)), Status::Ok);
    EXPECT_EQ(countOf("Unfiled"), 4);
    EXPECT_THAT(unfiled(), Not(Contains("Filed")));
    ASSERT_EQ(all->DeleteGroup(a), Status::Ok);
    // Deleting A sends back both that it held, r1 and Filed: 4 + 2.
    EXPECT_EQ(countOf("Unfiled"), 6);
}

// As many as a large library files: those filed leave Unfiled, those unfiled come back, and no others move.
TEST_F(GroupsTest, UnfiledFollowsAGroupOfThousands)
{
    constexpr int kImported = 6000;
    std::string xml(RecordXml::kExportOpening);
    for (int index = 0; index < kImported; ++index)
        AppendRecordXml(xml, MakeRecord({{Field::Title, std::to_wstring(index)}}));
    CBasePtr<OVServices::IRecordList> imported;
    ASSERT_EQ(library().getDatabase()->ImportRecords(xml += RecordXml::kExportClosing, nullptr, imported),
              Status::Ok);
    const auto unfiled = [&] {
        countOf("Unfiled"); // Once it has looked.
        Ids ids = IdsOf(*groups().recordsOf(rowOf("Unfiled").id));
        std::ranges::sort(ids);
        return ids;
    };
    // Works out the expected members independently of any group: the four starting references and
    // the imported ones, less those filed. Both sides are sorted because only membership matters
    // here, not order.
    const auto allBut = [&](const Ids& filed) {
        Ids ids = Ids{r1, r2, r3, r4};
        std::ranges::copy_if(IdsOf(*imported), std::back_inserter(ids),
                             [&](const RecordId& id) { return std::ranges::find(filed, id) == filed.end(); });
        std::ranges::sort(ids);
        return ids;
    };
    // Makes Unfiled complete before the first filing, so that the steps after it are changes to a
    // finished group.
    ASSERT_EQ(unfiled(), allBut({}));

    Ids filed; // Every third, so that the unfiled ones lie between them.
    for (int index = 0; index < kImported; index += 3)
        filed.push_back(imported->GetRecordID(index));
    const std::string a = addGroup(L"A", filed);
    EXPECT_EQ(unfiled(), allBut(filed));

    CBasePtr<OVServices::IGroups> all;
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(library().getDatabase()->GetGroups(all), Status::Ok);
    ASSERT_EQ(all->GetGroup(a, group), Status::Ok);
    // Of 6000 references 2000 are filed, and the first 1000 of those are taken out again. Unfiled
    // thus goes from 6004 to 4004 and then to 5004.
    const Ids unfiledAgain(filed.begin(), filed.begin() + std::ssize(filed) / 2);
    ASSERT_EQ(group->RemoveRecords(*ListOf(unfiledAgain)), Status::Ok);
    EXPECT_EQ(unfiled(), allBut(Ids(filed.begin() + std::ssize(unfiledAgain), filed.end())));
}

// A change of groups has it look again only at the references whose filing has turned: one that left its
// group for the Trash, or for good, doesn't join, and one restored from the Trash, which is in no group,
// does.
TEST_F(GroupsTest, UnfiledKeepsOutWhatLeftItsGroupForTheTrash)
{
    const std::string a = addGroup(L"A", {r1, r2, r3});
    EXPECT_EQ(countOf("Unfiled"), 1);
    const auto unfiled = [&] {
        countOf("Unfiled"); // Once it has looked.
        Ids ids = IdsOf(*groups().recordsOf(rowOf("Unfiled").id));
        std::ranges::sort(ids);
        return ids;
    };
    OVServices::IDatabase& database = *library().getDatabase();
    CBasePtr<OVServices::IRecordList> trashed, restored;
    ASSERT_EQ(database.MoveToTrash(*ListOf({r1}), nullptr, trashed), Status::Ok);
    ASSERT_EQ(database.DeleteRecords(*ListOf({r2}), nullptr), Status::Ok);
    // Both r1 and r2 have left A, yet neither may appear: only r4 was unfiled before and still is.
    EXPECT_EQ(unfiled(), (Ids{r4}));

    CBasePtr<OVServices::IGroups> all;
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(database.GetGroups(all), Status::Ok);
    ASSERT_EQ(all->GetGroup(a, group), Status::Ok);
    ASSERT_EQ(group->RemoveRecords(*ListOf({r3})), Status::Ok);
    EXPECT_EQ(unfiled(), (Ids{r3, r4}));
    ASSERT_EQ(database.RestoreFromTrash(*trashed, nullptr, restored), Status::Ok);
    // The identifier is read from the list that the restoring filled in, so the test doesn't
    // depend on the reference keeping the one it had before the Trash.
    Ids back{restored->GetRecordID(0), r3, r4};
    std::ranges::sort(back);
    EXPECT_EQ(unfiled(), back);
}

// A library longer than a slice is tested a slice at a turn, and the group changes once, at the end. A
// reference filed meanwhile has the pass begin again; one moved to the Trash, which it has found already,
// doesn't join.
TEST_F(GroupsTest, UnfiledTestsALongLibraryInSlices)
{
    OVServices::IDatabase& database = *library().getDatabase();
    const auto imported = ImportOfYear(database, IUnfiledGroup::kSlice + 1);
    const std::string a = addGroup(L"A", {r1});
    CBasePtr<OVServices::IGroups> all;
    CBasePtr<OVServices::IGroup> unfiled, filing;
    ASSERT_EQ(database.GetGroups(all), Status::Ok);
    ASSERT_EQ(all->CreateGroup("Sliced", OVServices::GroupType::Automatic, nullptr, unfiled), Status::Ok);
    ASSERT_EQ(all->GetGroup(a, filing), Status::Ok);
    const AutoGroupSettings settings(library().getDatabase());
    // Run by hand on a group of its own, so that each Execute is one turn whose effect can be seen
    // before the next.
    IUnfiledGroup task(library().getDatabase(), unfiled, settings);

    task.Execute();
    EXPECT_TRUE(task.isDue());
    EXPECT_EQ(unfiled->GetCount(), 0);
    // The first and the last of the import, which lie a whole slice apart, so that filing them
    // touches both ends of the list.
    const Ids filed{imported->GetRecordID(0), imported->GetRecordID(IUnfiledGroup::kSlice)};
    ASSERT_EQ(filing->AddRecords(*ListOf(filed)), Status::Ok);
    // The task is told of the change directly here; the hint has to come before the next turn for
    // that turn to begin the pass again.
    task.HintForGroupChanged();
    task.Execute();
    EXPECT_EQ(unfiled->GetCount(), 0);
    const RecordId trashed = imported->GetRecordID(1);
    CBasePtr<OVServices::IRecordList> inTrash;
    ASSERT_EQ(database.MoveToTrash(*ListOf({trashed}), nullptr, inTrash), Status::Ok);
    // The end, which gives the group all that the slices found, begins a turn of its own.
    int yielded = 0;
    for (int turns = 0; task.isDue() && turns < 100; ++turns) {
        task.Execute();
        if (task.yieldedTurn()) {
            ++yielded;
            EXPECT_EQ(unfiled->GetCount(), 0);
        }
    }
    EXPECT_FALSE(task.isDue());
    // Exactly one turn after the move to the Trash is given up before the end, and the group is
    // still empty at that point.
    EXPECT_EQ(yielded, 1);

    // The import of kSlice + 1 loses two that were filed and one in the Trash; with r2, r3 and r4
    // that makes kSlice + 1 members. r1 stays out because A holds it.
    Ids expected{r2, r3, r4};
    std::ranges::copy_if(IdsOf(*imported), std::back_inserter(expected), [&](const RecordId& id) {
        return id != trashed && std::ranges::find(filed, id) == filed.end();
    });
    Ids members = IdsOf(*unfiled);
    std::ranges::sort(members);
    std::ranges::sort(expected);
    EXPECT_EQ(members, expected);
}

// The groups that file references are read a slice of members at a turn, and Unfiled is what they hold once
// all are read: one deleted meanwhile files none.
TEST_F(GroupsTest, UnfiledReadsItsGroupsASliceAtATurn)
{
    OVServices::IDatabase& database = *library().getDatabase();
    const auto imported = ImportOfYear(database, IUnfiledGroup::kSlice + 2);
    const Ids ids = IdsOf(*imported);
    const Ids slice(ids.begin(), ids.begin() + IUnfiledGroup::kSlice);
    // A's members fill a whole slice by themselves, so B's still lie ahead when the first turn
    // ends and B is deleted.
    addGroup(L"A", slice);
    const std::string b = addGroup(L"B", {imported->GetRecordID(IUnfiledGroup::kSlice), r1});
    CBasePtr<OVServices::IGroups> all;
    CBasePtr<OVServices::IGroup> unfiled;
    ASSERT_EQ(database.GetGroups(all), Status::Ok);
    ASSERT_EQ(all->CreateGroup("Sliced", OVServices::GroupType::Automatic, nullptr, unfiled), Status::Ok);
    const AutoGroupSettings settings(library().getDatabase());
    IUnfiledGroup task(library().getDatabase(), unfiled, settings);

    task.Execute();
    EXPECT_TRUE(task.isDue());
    ASSERT_EQ(all->DeleteGroup(b), Status::Ok);
    for (int turns = 0; task.isDue() && turns < 100; ++turns)
        task.Execute();
    // Being no longer due isn't enough, as the task must have finished its work and not given up
    // over the deleted group.
    EXPECT_FALSE(task.isDead());

    // A still files the first kSlice references. B's two, r1 and the one at kSlice, come back, and
    // the one at kSlice + 1 was in no group.
    Ids expected{r1,
                 r2,
                 r3,
                 r4,
                 imported->GetRecordID(IUnfiledGroup::kSlice),
                 imported->GetRecordID(IUnfiledGroup::kSlice + 1)};
    Ids members = IdsOf(*unfiled);
    std::ranges::sort(members);
    std::ranges::sort(expected);
    EXPECT_EQ(members, expected);
}

// The group is still created when its search can't be run, but shows as broken and isn't stamped.
// Giving it a search that works mends it in place.
TEST_F(GroupsTest, ASearchThatFailsIsNotStampedCurrent)
{
    const SearchSpec unknownField{
        .terms = {{SearchOp::And, Field::None, L"No such field", SearchOp::Is, L"1"}}};
    const std::string smart = groups().postSmartGroup(L"S", unknownField, {});
    EXPECT_EQ(iconOf("S"), "group-smart-broken");
    EXPECT_FALSE(isStampedCurrent(groups(), smart));

    EXPECT_TRUE(groups().changeSmartGroup(smart, L"S", yearIs(L"2010")));
    EXPECT_EQ(iconOf("S"), "group-smart");
    EXPECT_EQ(shown(), (Ids{r2, r3}));
}

// With A as r1 and r2, and S as r2 and r3, Both is r2, Only is r1 and Either is made from those
// two. Adding r3 to A and moving r1 to 2010 gives A and S the same three members, so Both and
// Either have 3 and Only is left empty.
TEST_F(GroupsTest, CombinedGroupsFollowTheirGroupsAndBreakWithoutThem)
{
    const std::string a = addGroup(L"A", {r1, r2});
    const std::string s = groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    const std::string both = groups().postCombinedGroup(L"Both", combine(a, SearchOp::And, s), {});
    EXPECT_EQ(shown(), Ids{r2});
    const std::string only = groups().postCombinedGroup(L"Only", combine(a, SearchOp::Not, s), {});
    EXPECT_EQ(shown(), Ids{r1});
    groups().postCombinedGroup(L"Either", combine(both, SearchOp::Or, only), {});

    // Through the engine, as sync does it.
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(groups().userGroups()->GetGroup(a, group), Status::Ok);
    ASSERT_EQ(group->AddRecord(r3), Status::Ok);
    change(r1, Field::Year, L"2010");
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  A 3", "  Both 3", "  Either 3", "  Only", "  S 3"}));

    alerts.answer(L"Delete");
    EXPECT_TRUE(runOnRow("A", "groups.delete"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Another group is made from it")));
    // S doesn't depend on A and keeps its 3. The groups made from A stay as rows without a count,
    // and so does Either, which reaches A only through them.
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  Both", "  Either", "  Only", "  S 3"}));
    EXPECT_EQ(iconOf("Both"), "group-combined-broken");
}

TEST_F(GroupsTest, ACombinedGroupThatNamesItselfIsBrokenUntilEdited)
{
    const std::string a = addGroup(L"A", {r1});
    const std::string b = addGroup(L"B", {r2});
    const std::string inner = groups().postCombinedGroup(L"Inner", combine(a, SearchOp::Or, b), {});
    const std::string outer = groups().postCombinedGroup(L"Outer", combine(inner, SearchOp::Or, a), {});

    // Closes a circle, as Outer is already made from Inner. The edit is accepted; Inner shows as
    // broken and adds nothing to Outer, which is left with A's r1. Undoing the circle brings Outer
    // back to r1 and r2.
    EXPECT_TRUE(groups().changeCombinedGroup(inner, L"Inner", combine(outer, SearchOp::Or, b)));
    EXPECT_EQ(iconOf("Inner"), "group-combined-broken");
    EXPECT_EQ(countOf("Outer"), 1);

    EXPECT_TRUE(groups().changeCombinedGroup(inner, L"Inner", combine(a, SearchOp::Or, b)));
    EXPECT_EQ(iconOf("Inner"), "group-combined");
    EXPECT_EQ(countOf("Outer"), 2);
}

TEST_F(GroupEditingTest, TheEditorsGetBackWhatWasStored)
{
    // Brackets and a closing backslash in the value show whether it survives being written into a
    // stored query and read back.
    const RecordId odd = add({{Field::Title, L"a]b(c)\\"}});
    const SearchSpec search{.terms = {{SearchOp::And, Field::Title, L"Title", SearchOp::Is, L"a]b(c)\\"}}};
    editors->typedName = L"S";
    editors->search = search;
    ASSERT_TRUE(run("groups.createSmart"));
    EXPECT_EQ(shown(), Ids{odd});

    reopen();
    editors->typedName = L"Renamed";
    editors->search = yearIs(L"1999");
    ASSERT_TRUE(runOnRow("S", "groups.edit"));
    // After the edit the editor holds what the caller handed it, which must equal the search
    // stored before the reopening.
    EXPECT_EQ(editors->search, search);
    EXPECT_EQ(IdsOf(*groups().recordsOf(rowOf("Renamed").id)), Ids{r4});

    // A has r1 and r4 and Renamed has r4, so Not leaves r1 and the And further down leaves r4. The
    // query is kept as a constant because the editor's copy is swapped away.
    const CSetSearchQuery query = combine(addGroup(L"A", {r1, r4}), SearchOp::Not, rowOf("Renamed").id);
    editors->typedName = L"C";
    editors->query = query;
    ASSERT_TRUE(run("groups.createFromGroups"));
    EXPECT_EQ(shown(), Ids{r1});
    editors->query = combine(query.terms()[0].groupId, SearchOp::And, query.terms()[1].groupId);
    ASSERT_TRUE(runOnRow("C", "groups.edit"));
    EXPECT_EQ(editors->query.get_query(), query.get_query());
    EXPECT_EQ(shown(), Ids{r4});
    // A plain group has no rule to edit, so the command doesn't run on it.
    EXPECT_FALSE(runOnRow("A", "groups.edit"));
}

TEST_F(GroupsTest, RecentlyAddedKeepsItsRange)
{
    Engine::Library& stored = Engine::Library::Of(*library().getDatabase());
    Engine::Transaction transaction(stored);
    Engine::RecordDraft old;
    // Three days back, 259200 seconds, lies outside a range of one day and inside one of seven.
    old.added = old.updated = transaction.now() - 3 * 24 * 3600;
    // Held in a variable so that the packed bytes outlive the insertion that reads them through
    // the view.
    const std::string bytes = old.pack();
    stored.records().insertAsItIs(transaction, Engine::RecordView(stored.records().lastNumber() + 1, bytes),
                                  Engine::Place::Library, {});
    transaction.commit();
    EXPECT_EQ(countOf("All References"), 5);
    EXPECT_EQ(countOf("Recently Added"), 4);

    EXPECT_TRUE(runOnRow("Recently Added", "groups.recent1")) << "the range shown, checked, changes nothing";
    EXPECT_EQ(countOf("Recently Added"), 4);
    EXPECT_TRUE(runOnRow("Recently Added", "groups.recent7"));
    EXPECT_EQ(countOf("Recently Added"), 5);
    reopen();
    EXPECT_EQ(countOf("Recently Added"), 5);
    EXPECT_TRUE(runOnRow("Recently Added", "groups.recent1"));
    EXPECT_EQ(countOf("Recently Added"), 4);
}

TEST_F(GroupsTest, MendedReferencesLeaveMissingLinksAndTheGroupGoesWithTheLast)
{
    for (const RecordId& id : {r1, r2, r3})
        change(id, Field::FileAttachments, L"file:///nowhere/lost.pdf");
    groups().postAutoGroup(GroupKind::MissingLinks, *ListOf({r1, r2, r3}));

    change(r1, Field::FileAttachments, L"");
    change(r2, Field::FileAttachments, L"");
    // An edit that leaves the lost file in place must not take r3 out along with the mended ones.
    change(r3, Field::Title, L"Still lost");
    EXPECT_EQ(shown(), Ids{r3});

    change(r3, Field::FileAttachments, L"");
    // The row itself is gone, which -1 tells apart from a group that is shown empty.
    EXPECT_EQ(countOf("Missing Links"), -1);
}

// A change of most of the library has the groups look at the whole library, with what was created before they
// looked: a group of that year loses the changed ones and takes in the new ones.
TEST_F(GroupsTest, ASmartGroupFollowsAChangeOfMostOfTheLibrary)
{
    OVServices::IDatabase& database = *library().getDatabase();
    (void)ImportOfYear(database, 5000);
    groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    EXPECT_EQ(countOf("S"), 5000 + 2);

    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(database.GetAllRecords(all), Status::Ok);
    int changed = 0;
    const Quillmark::IDatabaseExtension::FieldChange toYear{
        .field = Field::Year,
        .edit = Quillmark::IDatabaseExtension::FieldChange::Edit::Replace,
        .text = ToServiceText(L"1999")};
    // The list was taken before this call and includes r1, so the change of r1 has to follow it or
    // would be overwritten with 1999. No count is read until the last line, so the groups meet
    // these changes and the new import together.
    ASSERT_EQ(GetDatabaseExtension()->ChangeField(*all, toYear, nullptr, changed), Status::Ok);
    change(r1, Field::Year, L"2010");
    (void)ImportOfYear(database, 3);
    // The 5002 from before have left; what remains is r1 and the three imported last.
    EXPECT_EQ(countOf("S"), 1 + 3);
}
