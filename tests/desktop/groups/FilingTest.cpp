/*
 * Tests what happens to references when they are dropped on groups, removed, trashed, restored or
 * newly added, and what the groups pane and the reference list show afterwards. The tests act
 * through GroupsTest, by clicks, drops, commands and messages, and then compare the pane's rows
 * and the ids in the list. Much depends on two things that can differ: the group chosen last in
 * the pane, and the list on show, which a DisplayList message can replace. Later tests break the
 * storage or make the file read-only, and check that refused changes leave the groups as they
 * were.
 */
#include "desktop/groups/GroupsTest.h"
#include "desktop/groups/view/OGroupView.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/strings/LocalString.h"
#include "support/Permissions.h"

#include <QFile>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

TEST_F(GroupsTest, AReferenceLeavesItsGroupsForTheTrashAndComesBackFiled)
{
    // B is made first, yet the rows below have A first: groups stand by name and not by age.
    addGroup(L"B", {});
    addGroup(L"A", {r1, r2});
    EXPECT_TRUE(dropRecords({r1}, "Trash"));
    EXPECT_EQ(rows(), (Rows{"All References 3", "Recently Added 3", "Unfiled 2", "Trash 1", "[My Groups]",
                            "  A 1", "  B"}));
    // A new group is chosen as soon as it is made, so the list shows A, which has lost r1 to the
    // Trash.
    EXPECT_EQ(shown(), Ids{r2});

    click("Trash");
    EXPECT_EQ(groups().GetStatusMessage(), L"Showing 1 of 1 reference in Trash.");
    EXPECT_FALSE(dropRecords(shown(), "Trash"));
    // A drop on a group takes the reference out of the Trash and files it there in one step. It
    // doesn't return to A, where it was before: A stays at 1 and B gets 1.
    EXPECT_TRUE(dropRecords(shown(), "B"));
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_EQ(rows(), (Rows{"All References 4", "Recently Added 4", "Unfiled 2", "Trash", "[My Groups]",
                            "  A 1", "  B 1"}));
}

TEST_F(GroupsTest, OnlyPlainGroupsAndTheTrashTakeReferences)
{
    groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    addGroup(L"A", {r1});
    // The first four are not plain groups, S is filled by its search, and A is refused because r1
    // is already in it.
    for (const char* target : {"All References", "Recently Added", "Unfiled", "My Groups", "S", "A"})
        EXPECT_FALSE(dropRecords({r1}, target)) << target;
}

TEST_F(GroupsTest, ReferencesFromAnotherLibraryAreCopiedAndFiled)
{
    addGroup(L"A", {});
    click("All References");
    ILibraryWindow& other = newLibrary("Other.qmk");
    const RecordId foreign = add({{Field::Title, L"From elsewhere"}}, &other);
    EXPECT_EQ(other.providers().find<CGroupController>()->GetStatusMessage(), L"Showing 1 of 1 reference.");

    EXPECT_FALSE(dropRecords({foreign}, "Trash", &other));
    EXPECT_TRUE(dropRecords({foreign}, "A", &other));
    EXPECT_EQ(shown().size(), 5);
    // The copy gets an id of its own in this library, which the test doesn't know, so it is
    // recognised by its title.
    EXPECT_THAT(TextsOf(*groups().recordsOf(rowOf("A").id), Field::Title), ElementsAre("From elsewhere"));
    EXPECT_THAT(TextsOf(*library().GetSelectedRecordList(), Field::Title), ElementsAre("From elsewhere"));
}

TEST_F(GroupsTest, RemovingAtAHeadingLeavesOtherSetsAlone)
{
    addGroup(L"A", {r1, r2});
    addGroup(L"B", {r1});
    // The index -1 puts the new set last, as the rows further down show.
    addGroup(L"C", {r1}, groups().createGroupSet(L"Other", -1));
    click("My Groups");
    EXPECT_FALSE(stateOf("groups.removeReferences").enabled);

    select({r1});
    // The answer has to be ready before the command runs, since the command asks its question
    // before it returns.
    alerts.answer(L"Remove");
    EXPECT_TRUE(run("groups.removeReferences"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"from \"My Groups\"")));
    // r1 leaves both groups of the chosen set, A and B, but stays in C, which belongs to the other
    // set.
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  A 1", "  B", "[Other]", "  C 1"}));
    EXPECT_EQ(shown(), Ids{r2});
}

TEST_F(GroupsTest, TheDeleteKeyUnfilesInAPlainGroupAndTrashesElsewhere)
{
    addGroup(L"A", {r1, r2});
    select({r1});
    alerts.answer(L"Remove");
    groups().deleteKeyPressed();
    alerts.takeTexts();
    // Zero means that the Trash has a row without a number; countOf gives -1 if there is no such
    // row.
    EXPECT_EQ(countOf("Trash"), 0);

    click("Unfiled");
    EXPECT_EQ(shown(), (Ids{r1, r3, r4}));
    select({r3});
    groups().deleteKeyPressed();
    EXPECT_EQ(countOf("Trash"), 1);

    select({r4});
    EXPECT_TRUE(choose("groups.addReferencesTo", "   A"));
    // r3 is in the Trash and r4 now in A, so of the three unfiled references r1 is left, which the
    // Delete key took out of A.
    EXPECT_EQ(shown(), Ids{r1});
}

// The Trash is what the list shows, not the group chosen last: library references that a script shows after
// the Trash go to the Trash by Delete, as its title says, can't be restored, can be dropped on a group and
// bring no new reference into the Trash, where Delete was titled "from Trash" and did nothing, and a drop
// tried to restore them; what Hide Selected leaves of the Trash is still the Trash's.
TEST_F(GroupsTest, TheTrashIsWhatTheListShowsAndNotTheGroupChosenLast)
{
    // An empty title in the state means that the command keeps its usual menu text, so that text
    // is looked up instead.
    const auto deleteTitle = [] {
        const QString title = stateOf("references.delete").title;
        return title.isEmpty() ? qLocalString("IDS_MENU_DELETE_REFERENCES") : title;
    };
    const auto restorable = [] { return stateOf("references.restore").enabled; };
    ASSERT_TRUE(dropRecords({r1, r2}, "Trash"));
    addGroup(L"A", {});
    click("Trash");
    EXPECT_EQ(deleteTitle(), "Delete &References from Trash");

    library().messages().Send(DisplayList{.records = ListOf({r3, r4})});
    EXPECT_EQ(shown(), (Ids{r3, r4}));
    // The pane gives up its selection when another's list comes up, though the Trash is still the
    // group chosen last.
    EXPECT_THAT(view().selectionModel()->selectedIndexes(), IsEmpty());
    select({r3});
    EXPECT_EQ(deleteTitle(), "Move &References to Trash");
    EXPECT_FALSE(restorable());
    ASSERT_TRUE(run("references.delete"));
    EXPECT_EQ(countOf("Trash"), 3);
    EXPECT_TRUE(dropRecords({r4}, "A"));
    // r4 is in the library already. The message alone is what counts here, as it makes the pane
    // file the reference as a new one would be.
    library().messages().Send(RecordsAdded{.records = ListOf({r4})});
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  A 1"}));
    EXPECT_EQ(countOf("Trash"), 3);

    click("Trash");
    // shown() sorts the ids, so these are r1, r2 and r3, and hiding the first leaves the other
    // two. The size is checked first because the lines below use indexes up to 2.
    const Ids trashed = shown();
    ASSERT_EQ(trashed.size(), 3u);
    select({trashed[0]});
    ASSERT_TRUE(run("references.hideSelected"));
    EXPECT_EQ(shown(), (Ids{trashed[1], trashed[2]}));
    select({trashed[1]});
    EXPECT_EQ(deleteTitle(), "Delete &References from Trash");
    EXPECT_TRUE(restorable());
    ASSERT_TRUE(run("references.restore"));
    EXPECT_EQ(countOf("Trash"), 2);
}

TEST_F(GroupsTest, ReferencesThatAnotherShowsGoToTheGroupChosenLast)
{
    addGroup(L"A", {r1});
    click("A");
    // r1 is a member of A, and A is what the list shows, so there is nothing to file.
    EXPECT_FALSE(dropRecords({r1}, "A"));
    library().messages().Send(DisplayList{.records = ListOf({r2, r3})});
    EXPECT_TRUE(dropRecords({r2}, "A"));
    EXPECT_EQ(countOf("A"), 2);

    click("Trash");
    library().messages().Send(DisplayList{.records = ListOf({r3})});
    EXPECT_TRUE(dropRecords({r3}, "Trash"));
    EXPECT_EQ(countOf("Trash"), 1);
    // This list comes by message too, but it is the Trash's own, so its references count as
    // trashed and the drop is refused.
    library().messages().Send(DisplayList{.records = groups().recordsOf(kTrashId)});
    EXPECT_FALSE(dropRecords({r3}, "Trash"));
}

TEST_F(GroupsTest, NewReferencesJoinTheSelectedGroupUnlessARuleDecides)
{
    groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    // S is chosen and takes references from 2010. r1 is from 2001, so being announced as new
    // doesn't bring it in.
    library().messages().Send(RecordsAdded{.records = ListOf({r1})});
    EXPECT_EQ(shown(), (Ids{r2, r3}));

    select({r2});
    // Making a group from the selection also chooses it, so r1 joins it when it is announced
    // again.
    EXPECT_TRUE(choose("groups.addReferencesTo", "New Group"));
    library().messages().Send(RecordsAdded{.records = ListOf({r1})});
    EXPECT_EQ(shown(), (Ids{r1, r2}));
    EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  New Group 2", "  S 2"}));
}

TEST_F(GroupsTest, WhatCannotBeStoredIsReportedAndChangesNothing)
{
    addGroup(L"A", {r1});
    const std::string set = groups().groupSets().front().id;
    // Expects exactly one alert, and the pane as it was before the failed change. takeTexts
    // empties the list, so the next report is counted from zero.
    const auto expectReport = [&](const wchar_t* text) {
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(text)));
        EXPECT_EQ(userRows(), (Rows{"[My Groups]", "  A 1"}));
    };

    EXPECT_EQ(groups().postSmartGroup(L"No search", {}, {}), "");
    expectReport(L"The smart group could not be saved.");

    // Without this column the set can't be written, while the group itself still could be.
    renameColumn("group_set", "members", "broken");
    EXPECT_EQ(addGroup(L"B", {r2}), "");
    expectReport(L"The group set could not be saved.");
    // B must not be left behind in the store without a set, so the store is asked and not just the
    // pane: A is its one plain group.
    EXPECT_EQ(groups().userGroups()->GetGroupCount(OVServices::GroupType::Plain), 1);
    EXPECT_FALSE(groups().renameGroupSet(set, L"Renamed"));
    expectReport(L"The group set could not be saved.");

    // group_set is still broken here, so the wording of the report matters: it must be the group
    // that failed, and not its set.
    renameColumn("group_member", "record", "broken");
    EXPECT_FALSE(groups().deleteFromOneGroup(rowOf("A"), *ListOf({r1})));
    expectReport(L"The group could not be saved.");
}

TEST_F(GroupsTest, SetsThatCannotBeReadAreNeverOverwritten)
{
    addGroup(L"A", {r1}, groups().createGroupSet(L"Thesis", 0));
    toggle("My Groups");
    const Rows arranged = userRows();

    // With these, reading fails and writing would not.
    for (const auto& [table, column] : {std::pair{"group_set_list", "position"}, {"group_set", "modified"}}) {
        renameColumn(table, column, "broken");
        reopen();
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not all be read"))) << table;
        // The group itself can still be read, so it has to appear even though its place among the
        // sets is lost.
        EXPECT_THAT(userRows(), Contains("  A 1"));
        for (const GroupSetInfo& set : groups().groupSets()) {
            if (set.name == L"Untitled Group Set")
                EXPECT_FALSE(groups().renameGroupSet(set.id, L"Overwritten"));
        }
        alerts.takeTexts();

        renameColumn(table, "broken", column);
        reopen();
        // With the column back under its name, the old order and the folded state must return,
        // which shows that nothing was written in the meantime.
        EXPECT_EQ(userRows(), arranged) << table;
    }
}

TEST_F(GroupsTest, AReadOnlyLibraryShowsItsGroupsAndStoresNothing)
{
    addGroup(L"A", {r1});
    groups().postSmartGroup(L"S", yearIs(L"2010"), {});
    QFile::setPermissions((folder / "Test.qmk").qstring(), QFile::ReadOwner);
    // Switched on just while the library opens, which is when it has to find its file closed to
    // writing.
    ObeyPermissions(true);
    reopen();
    ObeyPermissions(false);
    ASSERT_TRUE(library().IsReadOnly());
    alerts.takeTexts();

    EXPECT_FALSE(dropRecords({r2}, "A"));
    click("A");
    for (const char* command : {"groups.create", "groups.rename", "groups.delete", "groups.createSet"})
        EXPECT_FALSE(stateOf(command).enabled) << command;
    EXPECT_TRUE(runOnRow("Unfiled", "groups.unfiledSmartGroups"));
    toggle("My Groups");
    EXPECT_TRUE(groups().postAutoGroup(GroupKind::SearchResults, *ListOf({r4})));
    // Settings of the view still work. Unfiled would be 3 with r2, r3 and r4, but now that smart
    // groups count as filing, S takes r2 and r3 and leaves r4. The folded heading shows the
    // references of its hidden groups: r1 from A and two from S, so 3.
    EXPECT_EQ(rows(), (Rows{"All References 4", "Search Results 1", "Recently Added 4", "Unfiled 1", "Trash",
                            "[My Groups] 3"}));
}

TEST_F(GroupsTest, AnothersListStaysWhenTheGroupChosenLastIsFoldedOrGoes)
{
    addGroup(L"A", {r1});
    addGroup(L"B", {r2});
    addGroup(L"C", {r3}, groups().createGroupSet(L"Other", -1));
    const auto showAnothersList = [this] {
        library().messages().Send(DisplayList{.records = ListOf({r3, r4})});
    };

    click("A");
    showAnothersList();
    // Folding hides the row of A, the group chosen last. That must neither choose the heading nor
    // replace the list. The deletions below take the chosen group away in two further ways, alone
    // and with its set.
    toggle("My Groups");
    EXPECT_EQ(shown(), (Ids{r3, r4}));
    EXPECT_THAT(view().selectionModel()->selectedIndexes(), IsEmpty());
    toggle("My Groups");

    click("B");
    showAnothersList();
    EXPECT_TRUE(groups().deleteGroup(rowOf("B").id));
    EXPECT_EQ(shown(), (Ids{r3, r4}));

    click("C");
    showAnothersList();
    alerts.answer(L"Delete");
    EXPECT_TRUE(runOnRow("Other", "groups.deleteSet"));
    alerts.takeTexts();
    EXPECT_EQ(shown(), (Ids{r3, r4}));
    EXPECT_EQ(groups().GetStatusMessage(), L"Showing 2 of 4 references.");

    // A click on a group brings the pane's own list back.
    click("A");
    EXPECT_EQ(shown(), Ids{r1});
}
