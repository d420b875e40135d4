/*
 * Checks the groups pane by what the user would see of it: the rows with their counts, the
 * references listed, the status message and the alerts. The tests click, type and drag in the pane
 * or call its controller, and then compare. rows() and userRows() answer once the counts are
 * recalculated, so comparing them also waits for pending work. Answers to questions are set before
 * the command that asks, and takeTexts() collects what was asked. Some tests write through the
 * engine or the stored groups, as another writer would, and some measure or paint an OGroupCell
 * over a small model.
 */
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/groups/GroupsTest.h"
#include "desktop/groups/sets/CAutoGroupSet.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/groups/view/OGroupCell.h"
#include "desktop/groups/view/OGroupGrid.h"
#include "desktop/groups/view/OGroupView.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/WindowMessages.h"
#include "engine/store/Library.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/store/sql/Connection.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IGroups.h"
#include "services/IGroupsExtension.h"
#include "services/IRegisterService.h"
#include "support/TemporaryFolder.h"
#include "support/engine/ScriptedProgress.h"
#include "widgets/commands/CommandTarget.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardItemModel>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

TEST_F(GroupsTest, ANewLibraryHasTheAutomaticGroupsAndOneSetThatStays)
{
    // The four references are in no group yet, so Unfiled counts them all; the Trash is empty and
    // its row carries no number.
    EXPECT_EQ(rows(), (Rows{"All References 4", "Recently Added 4", "Unfiled 4", "Trash", "[My Groups]"}));
    EXPECT_EQ(groups().GetStatusMessage(), L"Showing 4 of 4 references.");

    // The command is offered and runs even for the last set. The refusal comes as an alert, so
    // true here doesn't mean that anything was deleted.
    EXPECT_TRUE(runOnRow("My Groups", "groups.deleteSet"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"The last group set cannot be deleted.")));
    EXPECT_EQ(userRows(), Rows{"[My Groups]"});
}

TEST_F(GroupsTest, AllReferencesIsRenamedOnlyWhileSomeAreHiddenAndNotByAnImportUnderWay)
{
    // Reads the row at every progress report of an import of 200 records and gathers the different
    // texts. A result of exactly one text proves both that progress was reported and that name and
    // count stayed the same throughout.
    const auto rowsWhileCopying = [this] {
        std::set<std::wstring> names;
        const auto progress = CreateInstance<ScriptedProgress>([&](int) {
            names.insert(groups().findRow(kAllReferencesId)->name + L" " +
                         std::to_wstring(*groups().autoSet().GetCount(kAllReferencesId)));
            return true;
        });
        TestLibrary other("Other");
        CBasePtr<OVServices::IRecordList> copies;
        const auto many = other.addAll(std::vector(200, MakeRecord({{Field::Title, L"More"}})));
        EXPECT_EQ(library().getUserDatabase()->CopyRecords(*many, progress.get(), copies), Status::Ok);
        return names;
    };
    // During the copying the row still says 4; rows() then waits for the recalculation and finds 4
    // + 200 = 204.
    EXPECT_THAT(rowsWhileCopying(), ElementsAre(L"All References 4"));
    EXPECT_EQ(rows().front(), "All References 204");

    // A list of two among 204 references is what gives the row its other name. The second import
    // must neither change that name back nor add to the 2.
    library().messages().Send(DisplayList{.records = ListOf({r1, r2})});
    EXPECT_EQ(rows().front(), "Showing References 2");
    EXPECT_THAT(rowsWhileCopying(), ElementsAre(L"Showing References 2"));
}

TEST_F(GroupsTest, ADamagedRecordLeavesTheListAndItsCountAndIsNamedOnce)
{
    // r2 is both in a group and in the list on show, so its loss has to reach the count of All
    // References and the members that A lists.
    addGroup(L"A", {r1, r2});
    click("All References");
    ASSERT_EQ(shown(), (Ids{r1, r2, r3, r4}));
    damage(r2);
    // A search meets it first, while the list shows it.
    CBasePtr<OVServices::IRecordList> found;
    // The search has to read r2 and so finds the damage. Nothing refreshes the window by hand
    // after it: the list, the message and the count must follow by themselves.
    ASSERT_EQ(library().getUserDatabase()->Search(yearIs(L"2010").make_xml_query(), nullptr, nullptr, found),
              Status::Ok);
    EXPECT_EQ(IdsOf(*found), Ids{r3});
    EXPECT_EQ(shown(), (Ids{r1, r3, r4}));
    EXPECT_EQ(groups().GetStatusMessage(), L"Showing 3 of 3 references.");
    EXPECT_EQ(rows().front(), "All References 3");
    click("A");
    EXPECT_EQ(shown(), (Ids{r1}));
    // One text for the whole sequence, although the search met the record first and A, which has
    // it as a member, was opened later.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Record 2 of the library “Test.qmk” is damaged")));

    // Found while the group's name is being typed, it leaves the count and the name is kept.
    damage(r1);
    // The keyboard focus goes to the pane first, as the rename command acts on the row chosen
    // there, which is A.
    view().setFocus();
    ASSERT_TRUE(run("groups.rename"));
    ASSERT_EQ(library().getUserDatabase()->Search(yearIs(L"2010").make_xml_query(), nullptr, nullptr, found),
              Status::Ok);
    // Lets the new count reach the pane while the name editor is still open; only then is the name
    // typed and entered. A had r1 alone left, so its row ends as Z without a number.
    settle();
    typeName("Z");
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  Z"}));
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Record 1 of the library “Test.qmk” is damaged")));
}

// One damaged record is followed through three kinds of group: one that stores its members, one
// that searches, and one that combines the two. r1 and r2 are in all three, so each count must go
// from 2 to 1.
TEST_F(GroupsTest, ADamagedMemberLeavesTheCountsAndListsOfItsGroupsAndStaysStored)
{
    const std::string a = addGroup(L"A", {r1, r2});
    const SearchSpec smith{
        .terms = {{SearchOp::And, Field::Author, L"Author", SearchOp::Contains, L"Smith"}}};
    const std::string s = groups().postSmartGroup(L"S", smith, {});
    groups().postCombinedGroup(L"Both", combine(a, SearchOp::And, s), {});
    ASSERT_EQ(userRows(), (Rows{"[My Groups]", "  A 2", "  Both 2", "  S 2"}));
    damage(r2);

    // Showing A is what makes the engine read r2. The counts of S and Both are checked before
    // either is opened, so they must drop with the discovery and not with a click of their own.
    click("A");
    EXPECT_EQ(shown(), (Ids{r1}));
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  A 1", "  Both 1", "  S 1"}));
    // The message counts the damaged record in neither place: 1 of the group's 2 is left, and 3 of
    // the library's 4.
    EXPECT_EQ(groups().GetStatusMessage(), L"Showing 1 of 1 reference in the group (All References: 3)");
    for (const QString name : {"S", "Both"}) {
        click(name);
        EXPECT_EQ(shown(), (Ids{r1})) << name.toStdString();
        EXPECT_EQ(groups().GetStatusMessage(), L"Showing 1 of 1 reference in the group (All References: 3)");
    }
    // These are r3 and r4. r2 must not turn up here, though the groups no longer count it.
    EXPECT_EQ(countOf("Unfiled"), 2);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Record 2 of the library “Test.qmk” is damaged")));

    // What is stored keeps it, for Recover Library.
    EXPECT_TRUE(Engine::Library::Of(*library().getUserDatabase()).groups().find(a)->members->Contains(r2));
    CBasePtr<OVServices::IGroup> group;
    // The service's view of the same group differs from what is stored: it neither contains r2 nor
    // copies it, and a copy has r1 alone.
    ASSERT_EQ(groups().userGroups()->GetGroup(a, group), Status::Ok);
    EXPECT_FALSE(group->Contains(r2));
    EXPECT_EQ(group->Copy()->GetCount(), 1);
}

TEST_F(GroupsTest, EmptyingTheTrashDeletesTheDamagedRecordsThatItsListLeavesOut)
{
    // Asked directly, because the window leaves damaged records out and couldn't show whether they
    // are really gone.
    auto& sql = Engine::Library::Of(*library().getUserDatabase()).sql();
    // With a record that it shows, and with none but the damaged one.
    for (const Ids& trashed : {Ids{r2, r3}, Ids{r4}}) {
        // The records are dragged from the list, and the round before left the list on the emptied
        // Trash.
        click("All References");
        ASSERT_TRUE(dropRecords(trashed, "Trash"));
        // The last of each round is damaged: r3 beside the whole r2, then r4 alone.
        damage(trashed.back());
        click("Trash");
        // One is shown in the first round and none in the second, where the Trash holds only the
        // damaged record.
        EXPECT_EQ(shown().size(), trashed.size() - 1);
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(AllOf(HasSubstr(L"Record " + std::to_wstring(trashed.back().number) +
                                                L" of the library “Test.qmk” is damaged"),
                                      HasSubstr(L"whole. It is in the Trash, and Empty Trash deletes it."))));
        if (trashed.size() > 1) {
            // Until then Recover Library keeps every record that is whole, in the Trash too.
            const TemporaryFolder elsewhere;
            int recovered = 0;
            ASSERT_EQ(GetDatabaseExtension()->RecoverLibrary(library().getUserDatabase()->GetPath(),
                                                             (elsewhere / "Recovered.qmk").utf8(), nullptr,
                                                             recovered),
                      Status::Ok);
            // r1, r2 and r4: r2 counts although it is in the Trash, and r3 is the damaged one.
            EXPECT_EQ(recovered, 3);
        }

        // In the second round the list is empty, yet the command must be on. If it went by the
        // list, the damaged record could never be deleted.
        ASSERT_TRUE(stateOf("references.emptyTrash").enabled);
        alerts.answer(L"Yes");
        ASSERT_TRUE(run("references.emptyTrash"));
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"empty the Trash")));
        EXPECT_THAT(shown(), IsEmpty());
        // Both tables are asked, as a record's body is kept apart from its row and must not
        // outlive it.
        EXPECT_EQ(sql.integer("SELECT count(*) FROM record WHERE trashed"), 0);
        EXPECT_EQ(sql.integer("SELECT count(*) FROM record_body WHERE number = ?", trashed.back().number), 0);
        EXPECT_FALSE(stateOf("references.emptyTrash").enabled);
    }
    // r1 is left; the first round deleted r2 and r3, the second r4.
    EXPECT_EQ(sql.integer("SELECT count(*) FROM record"), 1);
}

TEST_F(GroupsTest, GroupsAndSetsAreNamedArrangedAndKept)
{
    // Creating a group opens its name for typing, and typeName() completes it. The same holds for
    // a set below.
    ASSERT_TRUE(run("groups.create"));
    typeName("A");
    // The new group is selected and has nothing to drag, so the list goes back to all the
    // references first.
    click("All References");
    EXPECT_TRUE(dropRecords({r1, r2}, "A"));
    EXPECT_EQ(countOf("Unfiled"), 2);
    click("A");
    EXPECT_EQ(shown(), (Ids{r1, r2}));
    EXPECT_EQ(groups().GetStatusMessage(), L"Showing 2 of 2 references in the group (All References: 4)");

    ASSERT_TRUE(run("groups.createSet"));
    typeName("Thesis");
    // A is in that set already, so the drop would change nothing and is refused.
    EXPECT_FALSE(dragRow("A", "My Groups"));
    EXPECT_TRUE(dragRow("A", "Thesis"));
    EXPECT_FALSE(dragRow("Thesis", "My Groups")) << "It is below that set already.";
    // The upper half of a heading means above that set. The drop before it, without the upper
    // half, meant below it, where Thesis already was.
    EXPECT_TRUE(dragRow("Thesis", "My Groups", true));
    EXPECT_EQ(userRows(), (Rows{"[Thesis]", "  A 2", "[My Groups]"}));

    click("A");
    // Collapsing hides the selected row, so the selection passes to the heading, and the message
    // speaks of the group set instead of the group.
    toggle("Thesis");
    EXPECT_EQ(view().currentIndex(), indexOf("Thesis"));
    EXPECT_EQ(groups().GetStatusMessage(), L"Showing 2 of 2 references in the group set (All References: 4)");

    reopen();
    // That the set is collapsed is kept with the library. Its heading then shows the 2 that its
    // hidden group would.
    EXPECT_EQ(userRows(), (Rows{"[Thesis] 2", "[My Groups]"}));
    EXPECT_EQ(countOf("Unfiled"), 2);
    // Choosing a group in a collapsed set opens the set, since the selected row has to be visible.
    EXPECT_TRUE(groups().selectGroup(groups().groupSets().front().groups.front().id));
    EXPECT_EQ(userRows(), (Rows{"[Thesis]", "  A 2", "[My Groups]"}));
    EXPECT_EQ(view().currentIndex(), indexOf("A"));
}

TEST_F(GroupsTest, TheSelectionStaysWithItsGroupWhenRowsMove)
{
    // Position 0 puts the set at the top, so My Groups is the last one, and is what back() finds
    // below.
    const std::string upper = groups().createGroupSet(L"Upper", 0);
    addGroup(L"Above", {}, upper);
    const std::string lower = groups().groupSets().back().id;
    for (const auto* name : {L"c", L"B", L"a"})
        addGroup(name, {r1}, lower);

    toggle("Upper");
    // The click leaves the groups in descending order without regard to case: c, B, a. By
    // character code it would be c, a, B.
    view().parentWidget()->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(userRows(), (Rows{"[Upper]", "[My Groups]", "  c 1", "  B 1", "  a 1"}));
    // The group added last is the selected one. Collapsing Upper and sorting both move its row, so
    // a selection kept by row number would now be on another group.
    EXPECT_THAT(view().selectionModel()->selectedIndexes(), ElementsAre(indexOf("a")));

    view().setFocus();
    ASSERT_TRUE(run("groups.rename"));
    // The new reference changes the counts of other rows while the editor is open. The editor must
    // survive that, or the name typed next would be lost.
    add({{Field::Title, L"Counts change while the name is being typed"}});
    settle();
    typeName("z");
    // The new name moves the group from last to first in the descending order, and the selection
    // goes with it.
    EXPECT_EQ(userRows(), (Rows{"[Upper]", "[My Groups]", "  z 1", "  c 1", "  B 1"}));
    EXPECT_EQ(groups().currentGroup().name, L"z");

    ASSERT_TRUE(run("groups.rename"));
    // A name of blanks is not taken, and the group stays z. The Down key then shows that the
    // editor is closed and that the pane has the keyboard again, as it moves from z to c.
    typeName("   ");
    QTest::keyClick(&view(), Qt::Key_Down);
    EXPECT_EQ(groups().currentGroup().name, L"c");
    EXPECT_EQ(countOf("z"), 1);
}

TEST_F(GroupsTest, DeletingAGroupAsksAndSelectsANeighbour)
{
    addGroup(L"A", {r1});
    // Sixty letters are more than the question shows: it cuts the name to 49 and an ellipsis, 50
    // characters in all. As the group added last, this one is selected.
    addGroup(std::wstring(60, L'B').c_str(), {r2});
    view().setFocus();

    // No answer was set for this question, so nothing is deleted: the heading and both groups
    // remain.
    EXPECT_TRUE(run("groups.delete"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L'"' + std::wstring(49, L'B') + L"…\"")));
    EXPECT_EQ(userRows().size(), 3);

    // The second argument also ticks the box that stops the question, which the last deletion
    // relies on.
    alerts.answer(L"Delete", true);
    QTest::keyClick(&view(), Qt::Key_Delete);
    alerts.takeTexts();
    // The deleted group was the last row, so the selection passes to A above it.
    EXPECT_EQ(shown(), Ids{r1});

    EXPECT_TRUE(run("groups.delete")); // It has been told not to ask again.
    // No group is left in the set, so its heading is selected, and the list is empty rather than
    // falling back to all the references.
    EXPECT_EQ(groups().currentGroup().name, L"My Groups");
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_EQ(countOf("Unfiled"), 4);
}

// As a sync files the groups that it brings, straight into the library, while the pane shows them.
TEST_F(GroupsTest, AGroupThatAnotherFiledInAnotherSetShowsThereOnceItChanges)
{
    // Position -1 puts a set at the end, so the order is My Groups, First, Second.
    const std::string first = groups().createGroupSet(L"First", -1);
    const std::string second = groups().createGroupSet(L"Second", -1);
    const std::string later = addGroup(L"Later", {r1}, first);
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "[First]", "  Later 1", "[Second]"}));

    CBasePtr<OVServices::IGroups> stored;
    ASSERT_EQ(library().getUserDatabase()->GetGroups(stored), Status::Ok);
    // Moving the group takes two writes: First is stored without it, and then Second with it. They
    // go to the stored groups and pass the pane's controller by.
    ASSERT_EQ(GetGroupsExtension()->WriteSet(*stored, {first, "First", {}}), Status::Ok);
    ASSERT_EQ(GetGroupsExtension()->WriteSet(*stored, {second, "Second", {later}}), Status::Ok);
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(stored->GetGroup(later, group), Status::Ok);
    // The rename is the change that the pane must answer by showing the group in its new set. The
    // rows are compared only after it, so nothing is claimed for the moment between the writes.
    ASSERT_EQ(group->SetName("Later, read"), Status::Ok);
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "[First]", "[Second]", "  Later, read 1"}));
}

// Counts the readings of every stored set, which the pane makes when it hears that the sets have changed.
class CountedSetReads final : public CBaseObject<Quillmark::IGroupsExtension> {
public:
    CountedSetReads()
    {
        // From here on, whoever asks for the extension gets this object. A failed registration
        // throws, since a count that stays at 0 would otherwise pass for a good result.
        ThrowOnError(GetRegisterService()->Register(OVServices::ServiceID::GroupsExtension, this));
    }
    ~CountedSetReads() override = default;
    // Registers the engine's extension again. The destructor doesn't, so whoever creates this
    // object has to call it, or later tests would go on using the counter. The status is dropped
    // because this runs from a scope guard, where nothing may be thrown.
    void stop()
    {
        std::ignore = GetRegisterService()->Register(OVServices::ServiceID::GroupsExtension, m_engine);
    }

    int reads = 0;

    // This and the other methods that don't count hand the call on unchanged, so the pane works on
    // the real sets while it is watched.
    Status ReadSetList(OVServices::IGroups& groups, std::vector<Quillmark::GroupSetListEntry>& sets) override
    {
        return m_engine->ReadSetList(groups, sets);
    }
    Status WriteSetList(OVServices::IGroups& groups,
                        std::span<const Quillmark::GroupSetListEntry> sets) override
    {
        return m_engine->WriteSetList(groups, sets);
    }
    Status ReadSet(OVServices::IGroups& groups, std::string_view setId,
                   Quillmark::StoredGroupSet& set) override
    {
        return m_engine->ReadSet(groups, setId, set);
    }
    Status WriteSet(OVServices::IGroups& groups, const Quillmark::StoredGroupSet& set,
                    std::string_view movedGroupId) override
    {
        return m_engine->WriteSet(groups, set, movedGroupId);
    }
    Status DeleteSet(OVServices::IGroups& groups, std::string_view setId) override
    {
        return m_engine->DeleteSet(groups, setId);
    }
    Status GetGroupSets(OVServices::IGroups& groups, std::vector<Quillmark::StoredGroupSet>& sets) override
    {
        // Counted before the call is handed on, so a reading that fails counts too.
        ++reads;
        return m_engine->GetGroupSets(groups, sets);
    }

private:
    // Initialised before the constructor's body registers this object, and so still the engine's
    // extension. Fetched after that, it would be this object, and each call would call itself
    // without end.
    const CBasePtr<Quillmark::IGroupsExtension> m_engine = GetGroupsExtension();
};

// Dropping references into a group, or deleting them, read every set of a library of a thousand groups again.
TEST_F(GroupsTest, TheSetsAreReadAgainWhenTheyChangeAndNotWhenAGroupsReferencesDo)
{
    // The set and its group are made before the counting starts, so the readings that they cause
    // are not among those counted.
    const std::string set = groups().createGroupSet(L"Set", -1);
    addGroup(L"Filed", {r1}, set);
    const CBasePtr<CountedSetReads> counted = CreateInstance<CountedSetReads>();
    // Runs on a failed ASSERT too, which returns early. Declared after the counter, it is
    // destroyed before it, so the reference it captures is still good.
    const auto stopCounting = qScopeGuard([&] { counted->stop(); });

    click("All References");
    // Filed goes from 1 to 3, and to 2 once r2 is in the Trash. Both changes touch members only,
    // so the sets need no reading.
    EXPECT_TRUE(dropRecords({r2, r3}, "Filed"));
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "[Set]", "  Filed 3"}));
    EXPECT_TRUE(dropRecords({r2}, "Trash"));
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "[Set]", "  Filed 2"}));
    // Asked after userRows(), when the pane has done the work that the drops caused; asked
    // earlier, 0 would prove nothing.
    EXPECT_EQ(counted->reads, 0);

    CBasePtr<OVServices::IGroups> stored;
    ASSERT_EQ(library().getUserDatabase()->GetGroups(stored), Status::Ok);
    // The set is stored without its group, which changes the sets themselves: one reading, and
    // Filed shows under Unfiled Groups.
    ASSERT_EQ(GetGroupsExtension()->WriteSet(*stored, {set, "Set", {}}), Status::Ok);
    EXPECT_EQ(userRows(), (Rows{"[Unfiled Groups]", "  Filed 2", "[My Groups]", "[Set]"}));
    EXPECT_EQ(counted->reads, 1);
}

TEST_F(GroupsTest, ASetGoesWithItsGroupsOrLeavesThemUnfiled)
{
    const std::string first = groups().createGroupSet(L"First", -1);
    const std::string second = groups().createGroupSet(L"Second", -1);
    addGroup(L"B", {r2}, second);
    // A is added last and therefore selected, so deleting First takes the selected group away with
    // its set.
    addGroup(L"A", {r1}, first);

    alerts.answer(L"Delete");
    EXPECT_TRUE(runOnRow("First", "groups.deleteSet"));
    alerts.takeTexts();
    // Neither First nor A is left to select, and the nearest heading takes over.
    EXPECT_EQ(groups().currentGroup().name, L"Second");

    // Unlike the command, which deleted A with its set, this removes the set alone and leaves B
    // without one.
    EXPECT_TRUE(groups().removeGroupSet(second));
    reopen();
    EXPECT_EQ(userRows(), (Rows{"[Unfiled Groups]", "  B 1", "[My Groups]"}));
    // This heading stands for no stored set, so it can't be arranged. It goes once its last group
    // is filed.
    EXPECT_FALSE(dragRow("Unfiled Groups", "My Groups"));
    EXPECT_TRUE(dragRow("B", "My Groups"));
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  B 1"}));
}

TEST_F(GroupsTest, ASetIsDroppedBelowTheUnfiledGroupsAndNeverAboveThem)
{
    // Removing this set is how B becomes an unfiled group.
    const std::string gone = groups().createGroupSet(L"Gone", -1);
    addGroup(L"B", {r2}, gone);
    ASSERT_TRUE(groups().removeGroupSet(gone));
    groups().createGroupSet(L"Second", -1);
    ASSERT_EQ(userRows(), (Rows{"[Unfiled Groups]", "  B 1", "[My Groups]", "[Second]"}));

    // Below the Trash would be above the unfiled groups, and so would the upper half of their
    // heading; both are refused and leave the order as it was.
    EXPECT_FALSE(dragRow("Second", "Trash"));
    EXPECT_FALSE(dragRow("Second", "Unfiled Groups", true));
    EXPECT_EQ(userRows(), (Rows{"[Unfiled Groups]", "  B 1", "[My Groups]", "[Second]"}));
    // B is the last of the unfiled groups, so a drop on it means directly below them, which is the
    // highest place a set can have.
    EXPECT_TRUE(dragRow("Second", "B"));
    EXPECT_EQ(userRows(), (Rows{"[Unfiled Groups]", "  B 1", "[Second]", "[My Groups]"}));

    // With none unfiled, the Trash is the last row of the fixed sets.
    ASSERT_TRUE(dragRow("B", "Second"));
    EXPECT_TRUE(dragRow("My Groups", "Trash"));
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "[Second]", "  B 1"}));
}

TEST_F(GroupsTest, AContextMenuActsOnItsRowAndNotOnTheSelectedOne)
{
    static constexpr Command kShare{"groups.share", "Share Group"};
    std::wstring shared;
    // The handler notes the group that the command would act on while it runs. Afterwards
    // focusGroup() is the selected group again, as the last check shows.
    CommandTarget::of(&library()).handle(kShare, [&] { shared = groups().focusGroup().name; });
    addGroup(L"Clicked", {});
    addGroup(L"Selected", {});

    EXPECT_TRUE(runOnRow("Clicked", "groups.share"));
    EXPECT_EQ(shared, L"Clicked");
    EXPECT_EQ(groups().focusGroup().name, L"Selected");
}

// After Show Selected References the pane lights no row, and the commands on a row have none to act on, where
// they acted on the group chosen before and named it in their questions; a row's context menu acts on its
// row.
TEST_F(GroupsTest, GroupCommandsAreOffWhileTheListIsNoGroups)
{
    const auto enabled = [](const char* command) { return stateOf(command).enabled; };
    addGroup(L"A", {r1, r2});
    click("A");
    EXPECT_TRUE(enabled("groups.delete"));
    // Removing references needs some selected in the list as well as a group to remove them from.
    select({r1});
    EXPECT_TRUE(enabled("groups.removeReferences"));
    // The list now shows r1 because it was selected and not because a group holds it, so it
    // belongs to no row.
    ASSERT_TRUE(run("references.showSelected"));
    EXPECT_EQ(shown(), Ids{r1});
    EXPECT_FALSE(enabled("groups.removeReferences"));
    // With the keyboard in the pane, its commands are off for want of a row and not because the
    // focus is elsewhere.
    view().setFocus();
    for (const char* command :
         {"groups.create", "groups.rename", "groups.delete", "groups.renameSet", "groups.deleteSet"})
        EXPECT_FALSE(enabled(command)) << command;
    EXPECT_THAT(view().selectionModel()->selectedIndexes(), IsEmpty());
    EXPECT_TRUE(enabled("references.showAll"));

    // The question must name A, the row whose menu was opened, although no row is selected.
    alerts.answer(L"Delete");
    EXPECT_TRUE(runOnRow("A", "groups.delete"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"\"A\"")));
    EXPECT_EQ(userRows(), Rows{"[My Groups]"});

    // Choosing a row again is enough to bring the commands back.
    click("Unfiled");
    EXPECT_TRUE(enabled("groups.create"));
}

TEST_F(GroupsTest, AListenerCanHoldTheSelection)
{
    QObject listener;
    // Setting held refuses the change before it happens. It is tried with the mouse and with the
    // keyboard, and in both cases the row and the list stay on All References.
    library().messages().Listen<GroupMayChange>(&listener,
                                                [](GroupMayChange& change) { change.held = true; });
    click("Trash");
    QTest::keyClick(&view(), Qt::Key_Down);
    EXPECT_THAT(view().selectionModel()->selectedIndexes(), ElementsAre(indexOf("All References")));
    EXPECT_EQ(shown().size(), 4);
}

TEST_F(GroupsTest, AutomaticGroupsArePostedOnceAndInTheirPlaces)
{
    int configureClicks = 0;
    QObject listener;
    library().messages().Listen<ConfigureSync>(&listener, [&](auto&) { ++configureClicks; });
    ILibraryGroups& posting = groups();
    posting.updateSyncStatus(ILibraryGroups::SyncState::NotConfigured);
    posting.postAutoGroup(L"Paper", *ListOf({r4}), "docx");
    // Posted twice, this kind keeps one row with the later records: Search Results 2, neither two
    // rows nor a count of 3.
    posting.postAutoGroup(GroupKind::SearchResults, *ListOf({r1}));
    posting.postAutoGroup(GroupKind::SearchResults, *ListOf({r2, r3}));
    posting.postAutoGroup(GroupKind::Conflicts, *ListOf({r1}));
    // This row runs something instead of showing a list. The list stays on the search results,
    // which the conflicts posted after them didn't displace either.
    click("Configure Sync...");

    // The order is that of the kinds and not of the posting: Sync Conflicts was posted last but
    // stands above Recently Added.
    EXPECT_EQ(rows(), (Rows{"All References 4", "Paper 1", "Search Results 2", "Configure Sync...",
                            "Sync Conflicts 1", "Recently Added 4", "Unfiled 4", "Trash", "[My Groups]"}));
    EXPECT_EQ(shown(), (Ids{r2, r3}));
    EXPECT_EQ(configureClicks, 1);

    // The name belongs to a row of the pane's own, so posting under it fails and says so in one
    // alert.
    EXPECT_FALSE(posting.postAutoGroup(L"Unfiled", *ListOf({r1})));
    EXPECT_EQ(alerts.takeTexts().size(), 1);
    EXPECT_TRUE(posting.deleteAutoGroup(L"Paper"));
    // Posting no records takes the row away, and the sync row changes its text with the state.
    posting.postAutoGroup(GroupKind::Conflicts, *ListOf({}));
    posting.updateSyncStatus(ILibraryGroups::SyncState::InOrder);
    EXPECT_EQ(rows(), (Rows{"All References 4", "Search Results 2", "Sync Status...", "Recently Added 4",
                            "Unfiled 4", "Trash", "[My Groups]"}));
}

TEST_F(GroupsTest, TheKeyboardPassesOverARowThatDoesSomethingAndReturnRunsIt)
{
    int configureClicks = 0;
    QObject listener;
    library().messages().Listen<ConfigureSync>(&listener, [&](auto&) { ++configureClicks; });
    groups().updateSyncStatus(ILibraryGroups::SyncState::NotConfigured);
    click("Recently Added");
    view().setFocus();

    // The keyboard's place moves to the row but the chosen group doesn't, so passing over it
    // neither runs it nor changes the list.
    QTest::keyClick(&view(), Qt::Key_Up);
    EXPECT_EQ(configureClicks, 0);
    EXPECT_EQ(view().currentIndex(), indexOf("Configure Sync..."));
    EXPECT_EQ(groups().currentGroup().name, L"Recently Added");

    QTest::keyClick(&view(), Qt::Key_Return);
    EXPECT_EQ(configureClicks, 1);
    // Running the row puts the keyboard's place back on Recently Added. One Up therefore reaches
    // the sync row again for Space, and two more pass over it to All References.
    QTest::keyClick(&view(), Qt::Key_Up);
    QTest::keyClick(&view(), Qt::Key_Space);
    EXPECT_EQ(configureClicks, 2);
    QTest::keyClick(&view(), Qt::Key_Up);
    QTest::keyClick(&view(), Qt::Key_Up);
    EXPECT_EQ(groups().currentGroup().name, L"All References");
    EXPECT_EQ(configureClicks, 2);
}

TEST_F(GroupsTest, AnotherFeaturesSetKeepsItsPlaceAndBringsTheOnlineMode)
{
    // Without favourites the set of online searches shows only its last row, whatever was stored
    // before.
    ContentManagerFactory::shared().files(ContentKind::Connection).setFavorites({});
    addGroup(L"A", {r1});
    ASSERT_TRUE(groups().changeMode(DisplayMode::Online));
    const RecordId found =
        StoreXML(*groups().activeDatabase(), {}, MakeRecord({{Field::Title, L"Found online"}}), false);
    // The reference was stored straight into the database that this mode works on, so the rows and
    // then the list are brought up to date by hand.
    groups().refreshAll();
    groups().displayCurrentGroup();
    EXPECT_EQ(rows(), (Rows{"Online References 1", "Online Trash", "[Online Search]", "  more..."}));
    EXPECT_EQ(shown(), Ids{found});
    select({found});
    // Filing an online reference in a group of the user's library brings it into that library: A
    // goes from 1 to 2, and all the references from 4 to 5.
    EXPECT_TRUE(choose("groups.addReferencesTo", "   A"));

    // Leaving the online mode asks once, and the answer has to be ready before the change.
    alerts.answer(L"OK");
    ASSERT_TRUE(groups().changeMode(DisplayMode::Integrated));
    EXPECT_EQ(alerts.takeTexts().size(), 1);
    EXPECT_EQ(shown().size(), 5);
    // The set isn't one of the user's own, but it can be arranged like them, and its place is kept
    // when the library is opened again.
    EXPECT_TRUE(dragRow("Online Search", "My Groups", true));
    reopen();
    EXPECT_EQ(userRows(), (Rows{"[Online Search]", "  more...", "[My Groups]", "  A 2"}));
}

TEST_F(GroupsTest, ThePaneAsksForTheWidthThatItsNamesNeed)
{
    const QString name = "Acoustic communication in birds and mammals";
    ASSERT_TRUE(run("groups.create"));
    typeName(name);
    QWidget& pane = *view().parentWidget();
    // Fixed, since the next layout of the window, which the new name may still have due, undoes a resize.
    pane.setFixedWidth(pane.property("naturalWidth").toInt());
    settle();
    const QModelIndex index = indexOf(name);
    // Uses the cell's own division of the row, so what the icon and the room for a count take is
    // already off the label.
    const QRect label = OGroupCell::computeRects(view().visualRect(index), view().font(), index).label;
    EXPECT_GE(label.width(), view().fontMetrics().horizontalAdvance(name));
}

// A row keeps room for a count of six figures, or of as many as its bound has; only a count without a bound
// is asked for, as counting may read a group's members. A row asks for the same width whatever its count, as
// a new library has no counts when its pane takes its width and its first import brings them.
TEST_F(GroupsTest, ARowIsWiderForACountOfMoreFiguresOnlyWhereItsLibraryMayHoldThatMany)
{
    struct Case {
        QVariant count, bound;
        bool wider;
    };
    // The first row, with neither count nor bound, is the measure for the rest. Where there is a
    // bound, it decides and not the count: 4 of at most 20,000,000 is wider, 4 of at most 100,000
    // isn't. Without one the count decides, and 12,345,678 has eight figures where six have room.
    // Rows 5 and 6 share a bound and must be equally wide.
    const Case cases[] = {
        {QVariant(), QVariant(), false}, {4, QVariant(), false},
        {12'000, QVariant(), false},     {999'999, QVariant(), false},
        {12'345'678, QVariant(), true},  {12'345'678, 20'000'000, true},
        {4, 20'000'000, true},           {4, 100'000, false},
        {999'999, 999'999, false},
    };
    QStandardItemModel model;
    for (const Case& row : cases) {
        auto* item = new QStandardItem("Imported References");
        // All the rows get the same name, so a difference in width can come only from the count or
        // its bound.
        item->setData(QStringList{item->text()}, OGroupGrid::NamesRole);
        item->setData(row.count, OGroupGrid::CountRole);
        item->setData(row.bound, OGroupGrid::CountBoundRole);
        model.appendRow(item);
    }
    QStyleOptionViewItem option;
    option.initFrom(&view());
    const OGroupCell cell;
    const int uncounted = cell.sizeHint(option, model.index(0, 0)).width();
    for (int row = 1; row < model.rowCount(); ++row) {
        const int width = cell.sizeHint(option, model.index(row, 0)).width();
        if (cases[row].wider)
            EXPECT_GT(width, uncounted) << row;
        else
            EXPECT_EQ(width, uncounted) << row;
    }
    // Those of one bound alike, whatever their counts.
    EXPECT_EQ(cell.sizeHint(option, model.index(5, 0)).width(),
              cell.sizeHint(option, model.index(6, 0)).width());
}

// Signing in to sync brings the heading of the groups that others share, with none under it yet: the pane
// didn't grow for it, nor the list's columns shrink.
TEST_F(GroupsTest, AnOpenHeadingKeepsNoRoomForACount)
{
    QStandardItemModel model;
    // In order: an open heading, a collapsed one with its count, and a group whose count isn't
    // known. Only the first may do without the room.
    for (const auto& [heading, count] :
         {std::pair{true, QVariant()}, {true, QVariant(4)}, {false, QVariant()}}) {
        auto* item = new QStandardItem("Groups Shared by Others");
        item->setData(QStringList{item->text()}, OGroupGrid::NamesRole);
        item->setData(heading, OGroupGrid::IsHeadingRole);
        item->setData(count, OGroupGrid::CountRole);
        model.appendRow(item);
    }
    QStyleOptionViewItem option;
    option.initFrom(&view());
    const OGroupCell cell;
    const auto width = [&](int row) { return cell.sizeHint(option, model.index(row, 0)).width(); };
    EXPECT_LT(width(0), width(1)) << "A collapsed set's heading shows its count.";
    EXPECT_LT(width(0), width(2)) << "A group keeps room for a count of six figures.";
}

TEST_F(GroupsTest, ThePaneTakesItsWidthWithoutReadingTheMembersOfEachGroup)
{
    constexpr int kGroups = 200;
    for (int index = 0; index < kGroups; ++index)
        addGroup(QString("Group %1").arg(index, 3, 10, QChar('0')).toStdWString().c_str(), {r1, r2});
    // The groups just added have their members in memory. Only a library opened afresh shows
    // whether the layout reads them.
    ASSERT_TRUE(documents().closeDocument(library()));
    settle();
    // The window lays its panes out as it shows, before it paints a row or works at idle.
    ILibraryWindow* opened = documents().openLibrary(folder / "Test.qmk");
    ASSERT_TRUE(opened);
    // An entry without members is one not read yet. At least the 200 groups added here must still
    // be so.
    const auto& entries = Engine::Library::Of(*opened->getUserDatabase()).groups().entries();
    EXPECT_GE(std::ranges::count_if(entries, [](const auto& entry) { return !entry.second->members; }),
              kGroups);
}

TEST_F(GroupsTest, ACountGivesWayToTheNameInANarrowPane)
{
    QStandardItemModel model;
    // Two rows that differ only in having a count, so equal pictures mean that the count wasn't
    // drawn.
    for (const QVariant& count : {QVariant(20'060), QVariant()}) {
        auto* item = new QStandardItem("All References");
        item->setData(count, OGroupGrid::CountRole);
        model.appendRow(item);
    }
    const OGroupCell cell;
    const auto drawn = [&](int row, int width) {
        QStyleOptionViewItem option;
        option.initFrom(&view());
        option.rect = QRect(QPoint(), QSize(width, cell.sizeHint(option, model.index(row, 0)).height()));
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        // A new QImage holds whatever was in memory; unfilled, two pictures could differ where the
        // cell paints nothing.
        image.fill(Qt::white);
        QPainter painter(&image);
        cell.paint(&painter, option, model.index(row, 0));
        return image;
    };
    // At 300 the count is drawn and the pictures differ. At 80 they are the same pixel for pixel:
    // the count is left out whole, and the name is drawn as if there were none.
    EXPECT_NE(drawn(0, 300), drawn(1, 300));
    EXPECT_EQ(drawn(0, 80), drawn(1, 80));
}

TEST_F(GroupsTest, ThePaneKeepsRoomForTheNamesThatComeUpLater)
{
    const QWidget& pane = *view().parentWidget();
    const int atOpen = pane.property("naturalWidth").toInt();
    // This gives the first row a longer name than it had when the pane took its width.
    library().messages().Send(DisplayList{.records = ListOf({r1, r2})});
    settle();
    ASSERT_EQ(rows().front(), "Showing References 2");
    EXPECT_EQ(pane.property("naturalWidth").toInt(), atOpen);
    // Two more rows come up, with names and counts that weren't there at the start; the width must
    // have allowed for them too.
    for (const GroupKind kind : {GroupKind::ImportedReferences, GroupKind::Duplicates})
        ASSERT_TRUE(groups().postAutoGroup(kind, *ListOf({r1, r2, r3, r4})));
    settle();
    EXPECT_EQ(pane.property("naturalWidth").toInt(), atOpen);
}

// A change of the counts measures them alone, where the names are kept: a group that another renamed, as a
// sync does, comes with the same rows, and its name is measured again all the same.
TEST_F(GroupsTest, ThePaneTakesTheWidthOfANameThatAnotherChanged)
{
    const std::string id = addGroup(L"Short", {r1});
    const QWidget& pane = *view().parentWidget();
    // Taken with the short name, as the width to grow from and to come back to.
    const int before = pane.property("naturalWidth").toInt();
    CBasePtr<OVServices::IGroups> stored;
    ASSERT_EQ(library().getUserDatabase()->GetGroups(stored), Status::Ok);
    CBasePtr<OVServices::IGroup> group;
    ASSERT_EQ(stored->GetGroup(id, group), Status::Ok);
    for (const auto& [name, wider] :
         {std::pair{"Acoustic communication in birds and mammals", true}, std::pair{"Short", false}}) {
        ASSERT_EQ(group->SetName(name), Status::Ok);
        settle();
        // Makes sure that the new name has reached the row, as an unchanged width would otherwise
        // prove nothing for the second name.
        ASSERT_EQ(userRows().back(), std::string("  ") + name + " 1");
        EXPECT_EQ(pane.property("naturalWidth").toInt() > before, wider) << name;
    }
    // The loop only shows that the width is no greater than before; this shows that it comes back
    // to the same value.
    EXPECT_EQ(pane.property("naturalWidth").toInt(), before);
}

// Beside a set that shows no row, as the full-text set while it has no groups, which follows My Groups, and
// which the selection passed to, leaving it on All References.
TEST_F(GroupsTest, ASetThatGoesWithTheSelectionHandsItToTheNearestHeading)
{
    for (const int position : {1, -1}) { // Where Create Group Set puts it after My Groups, and the end.
        SCOPED_TRACE(position);
        const std::string set = groups().createGroupSet(L"Second", position);
        addGroup(L"Inner", {}, set);
        // The selection has to be inside the set that goes, or there would be nothing to hand on.
        click("Inner");
        ASSERT_EQ(groups().currentGroup().name, L"Inner");
        alerts.answer(L"Delete");
        EXPECT_TRUE(runOnRow("Second", "groups.deleteSet"));
        alerts.takeTexts();
        EXPECT_EQ(groups().currentGroup().name, L"My Groups");
        // The library is back as it began, so the second position is tried from the same state.
        EXPECT_EQ(userRows(), (Rows{"[My Groups]"}));
    }
}

TEST_F(GroupsTest, ANewGroupGoesToTheSetNearestOnScreenPastOneThatShowsNoRows)
{
    // These fix how many rows the online set shows, on which the distances below depend.
    ContentManagerFactory::shared()
        .files(ContentKind::Connection)
        .setFavorites({"CrossRef", "Library of Congress", "PubMed (NLM)"});
    ASSERT_TRUE(groups().changeMode(DisplayMode::Integrated));
    groups().createGroupSet(L"Lower", -1);
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "[Online Search]", "  CrossRef", "  Library of Congress",
                                "  PubMed (NLM)", "  more...", "[Lower]"}));
    // The full-text set is there but has no items, and so no row; otherwise the test wouldn't
    // cover a hidden set between the two.
    ASSERT_TRUE(groups().sets().find(kFullTextSetId)->items().empty());

    // Four rows up to the end of My Groups and as many down to the end of Lower, the empty full-text set
    // between showing none: the lower one wins.
    click("PubMed (NLM)");
    // No set is named for the new group, so its place is reckoned from this row.
    ASSERT_EQ(groups().currentGroup().name, L"PubMed (NLM)");
    // As New Group of Add References To does, or a script, from a search's results.
    EXPECT_FALSE(groups().postGroup(L"New", nullptr, {}).empty());
    // New was posted without references, so it has no number, and it is in Lower rather than in
    // the online set, where the selection was.
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "[Online Search]", "  CrossRef", "  Library of Congress",
                                "  PubMed (NLM)", "  more...", "[Lower]", "  New"}));
}
