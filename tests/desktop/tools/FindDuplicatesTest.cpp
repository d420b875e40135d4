/*
 * Checks the command references.findDuplicates, the dialog that compares two references side by
 * side, and the function that lists the fields in which they differ. The fixture writes a library
 * with one set of three duplicates and two other references, closes it and opens it in the
 * application. Tests of the whole command leave their button clicks with answer() and call run;
 * the texts of the compared pairs collect in shown. Tests of layout, selection and editing build
 * FindDuplicatesDialogController themselves, with the two ids and the differences it is to show.
 */
#include "ToolsTest.h"

#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/tools/duplicates/FindDuplicatesDialogController.h"
#include "desktop/tools/duplicates/RecordDifferences.h"

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

namespace {

class FindDuplicates : public ApplicationTest {
protected:
    // The titles "Cell death", "Cell death." and "CELL DEATH" with the same author and year form
    // the one set of duplicates: case and the full stop don't keep them apart. "Gene drift" has
    // their author and year but another title, and "X" shares nothing with the rest.
    ILibraryWindow& open()
    {
        for (const wchar_t* title : {L"Cell death", L"Cell death.", L"Gene drift", L"CELL DEATH"})
            source.add({{Field::Author, L"Li, Bo"}, {Field::Year, L"2001"}, {Field::Title, title}});
        source.add({{Field::Author, L"Ng, Al"}, {Field::Year, L"1999"}, {Field::Title, L"X"}});
        // Only the first reference has a file, which the tests of the Trash and of the differences
        // rely on.
        source.attach(source.all()->GetRecordID(0), source.folder().write("a.pdf", "%PDF-1.4\n%%EOF\n"));
        // The library is written and closed before the application opens it from the same path.
        source.close();
        launch({source.path()});
        ILibraryWindow& library = *documents().frontDocument();
        activate(library.window());
        const auto all = AllOf(library);
        // Read from the opened library: 0, 1 and 3 are the duplicates, 2 is "Gene drift" and 4 is
        // "X".
        ids = IdsOf(*all);
        return library;
    }

    // Asks the database anew at each call, so a list fetched after the command has the references
    // that are left. A failure throws and ends the test, so the result needs no check.
    static CBasePtr<OVServices::IRecordList> AllOf(ILibraryWindow& library)
    {
        CBasePtr<OVServices::IRecordList> all;
        ThrowOnError(library.getDatabase()->GetAllRecords(all));
        return all;
    }

    // Answers each pair with the next button, writing down what was shown.
    void answer(std::vector<const char*> buttons)
    {
        // Ends the recursion: after the last button no handler is left waiting.
        if (buttons.empty())
            return;
        // The buttons are captured by value, since the handler outlives this call.
        OnNextDialog([this, buttons](QDialog& dialog) {
            shown.push_back(dialog.findChild<QLabel*>("comparing")->text().toStdWString());
            // The handler for the next pair is set before the click, because the click is what
            // brings that pair up. For {"keepLeft", "keepRight"} the first dialog leaves
            // {"keepRight"} for the second.
            answer({buttons.begin() + 1, buttons.end()});
            dialog.findChild<QPushButton*>(buttons.front())->click();
        });
    }

    QWidget* window() const { return documents().frontDocument()->window(); }

    // A member, so that the library's folder lasts as long as the test that works in it.
    TestLibrary source;
    std::vector<RecordId> ids;
    // One text for each pair compared, in order; its size is the number of dialogs that were
    // answered.
    std::vector<std::wstring> shown;
};

} // namespace

TEST_F(FindDuplicates, KeepLeftThenRightTrashesTheOthersWithTheirFiles)
{
    ILibraryWindow& library = open();
    // The first choice trashes reference 2 and leaves two of the set, so reference 1 meets
    // reference 3. The second trashes reference 1, and one is left of three.
    answer({"keepLeft", "keepRight"});
    ASSERT_TRUE(run("references.findDuplicates", window()));

    EXPECT_THAT(
        shown,
        ElementsAre(L"Comparing reference 1 with reference 2 of a set of duplicates, 3 of which are left.",
                    L"Comparing reference 1 with reference 3 of a set of duplicates, 2 of which are left."));
    // Five references less the two trashed.
    EXPECT_EQ(library.getDatabase()->GetRecordCount(), 3);
    CBasePtr<OVServices::IDatabase> trash;
    ASSERT_EQ(library.getDatabase()->GetSecondaryDatabase(trash), Status::Ok);
    CBasePtr<OVServices::IRecordList> trashed;
    ASSERT_EQ(trash->GetAllRecords(trashed), Status::Ok);
    EXPECT_EQ(trashed->GetCount(), 2);
    // Leaves open which of the three was kept: "ell death" occurs in each of their titles,
    // whatever the case of the first letter... of "Cell death" and "Cell death.".
    EXPECT_THAT(TextsOf(*AllOf(library), Field::Title),
                testing::UnorderedElementsAre(HasSubstr("ell death"), "Gene drift", "X"));
    // The Trash keeps the files.
    EXPECT_THAT(TextsOf(*trashed, Field::FileAttachments),
                testing::Contains(testing::Not(testing::IsEmpty())));
    // The file may lie in any folder below the data folder, so it is looked for by name through
    // all of them.
    QDirIterator files(QString::fromStdString(library.getDatabase()->GetDataFolder()), {"a.pdf"}, QDir::Files,
                       QDirIterator::Subdirectories);
    EXPECT_TRUE(files.hasNext());
    // Every set was resolved, so the group has gone.
    auto* groups = library.providers().find<ILibraryGroups>();
    EXPECT_NE(groups->currentGroup().kind, GroupKind::Duplicates);
}

TEST_F(FindDuplicates, TheKeptReferenceTakesTheGroupsOfThoseTrashed)
{
    ILibraryWindow& library = open();
    CBasePtr<OVServices::IGroups> groups;
    ASSERT_EQ(library.getDatabase()->GetGroups(groups), Status::Ok);
    // The groups are spread over the set, and "Gene drift" is in "Reading" as well, to show that a
    // member that is no duplicate stays where it was.
    std::map<std::string, std::vector<RecordId>> members = {{"Chapter 1", {ids[0]}},
                                                            {"Reading", {ids[1], ids[2]}}};
    std::map<std::string, CBasePtr<OVServices::IGroup>> made;
    for (const auto& [name, records] : members)
        ASSERT_EQ(
            groups->CreateGroup(name, OVServices::GroupType::Plain, ListOfIds(records).get(), made[name]),
            Status::Ok);
    // The first keeps the second's groups, then the third keeps the first's, which are now both.
    answer({"keepLeft", "keepRight"});
    ASSERT_TRUE(run("references.findDuplicates", window()));

    // The kept reference is found by exclusion, without relying on the order of comparison:
    // leaving out "Gene drift" and "X", exactly one must remain.
    std::vector<RecordId> kept;
    std::ranges::copy_if(IdsOf(*AllOf(library)), std::back_inserter(kept),
                         [&](const RecordId& id) { return id != ids[2] && id != ids[4]; });
    ASSERT_EQ(kept.size(), 1u);
    auto* pane = library.providers().find<ILibraryGroups>();
    EXPECT_THAT(IdsOf(*pane->recordsOf(made["Chapter 1"]->GetID())), ElementsAre(kept[0]));
    // Two members before and two after: the trashed one has given its place to the kept one, and
    // nobody is listed twice.
    EXPECT_THAT(IdsOf(*pane->recordsOf(made["Reading"]->GetID())),
                testing::UnorderedElementsAre(ids[2], kept[0]));
}

TEST_F(FindDuplicates, SkipPassesOverTheSetAndCancelKeepsTheGroup)
{
    ILibraryWindow& library = open();
    answer({"skip"});
    ASSERT_TRUE(run("references.findDuplicates", window()));
    // A skip drops the rest of the set too. With one button given, a second dialog would have had
    // no handler.
    EXPECT_EQ(shown.size(), 1u) << "the first and the third are never compared";
    EXPECT_EQ(library.getDatabase()->GetRecordCount(), 5);
    auto* groups = library.providers().find<ILibraryGroups>();
    EXPECT_EQ(groups->currentGroup().kind, GroupKind::Duplicates);
    // All three duplicates are still there, as skipping trashes nothing.
    EXPECT_EQ(library.shownCount(), 3);

    // Starts the second run from an empty record, while the list still shows the group of the
    // first.
    shown.clear();
    OnNextDialog([](QDialog& dialog) { dialog.reject(); });
    ASSERT_TRUE(run("references.findDuplicates", window()));
    EXPECT_EQ(library.getDatabase()->GetRecordCount(), 5);
    EXPECT_EQ(library.shownCount(), 3);
    // Of the three shown, one is left out of the selection.
    EXPECT_EQ(library.selectedCount(), 2) << "the duplicates";
}

TEST_F(FindDuplicates, SaysSoWhenThereAreNone)
{
    ILibraryWindow& library = open();
    // Only one member of the set is shown beside two others. Its duplicates are in the library,
    // but the search keeps to what is shown.
    library.displayRecordList(ListOfIds({ids[0], ids[2], ids[4]}), nullptr);
    ASSERT_TRUE(run("references.findDuplicates", window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"No duplicate references were found")));
    library.displayRecordList(ListOfIds({ids[0]}), nullptr);
    // A single reference has nothing to be compared with, so the command is off instead of
    // reporting that nothing was found.
    EXPECT_FALSE(stateOf("references.findDuplicates", window()).enabled);
}

TEST_F(FindDuplicates, TheDialogMarksDifferencesAndKeepsEditsOfTheKeptSide)
{
    ILibraryWindow& library = open();
    const std::vector<Field> differences =
        FindRecordFieldDifferences(RecordOf(ids[0]), RecordOf(ids[1]), false);
    // The first has a file, the second none: keeping the second would leave it in the Trash unseen.
    EXPECT_THAT(differences, ElementsAre(Field::Title, Field::FileAttachments));
    // Built directly, without the command, so that both sides can be edited and the choice read
    // after the click.
    FindDuplicatesDialogController dialog({ids[0], ids[1], L"", differences}, library.window());
    EXPECT_THAT(dialog.findChild<QLabel*>("leftCitation")->text().toStdString(), HasSubstr("Li, 2001"));
    for (const auto side : {DualRefItemViewsDialogBase::Left, DualRefItemViewsDialogBase::Right}) {
        // Each side has its own helpers for files.
        EXPECT_NE(&dialog.record(side).pdfFieldHelper(),
                  &dialog.record(DualRefItemViewsDialogBase::Side(1 - side)).pdfFieldHelper());
    }
    // Edits the side that is kept afterwards. The click has to store this edit, which is why the
    // year is read from the library and not from the dialog.
    dialog.record(DualRefItemViewsDialogBase::Right).setField(Field::Year, L"2002");
    dialog.findChild<QPushButton*>("keepRight")->click();
    EXPECT_EQ(dialog.choice(), DuplicateChoice::KeepRight);
    EXPECT_EQ(TextOf(ids[1], Field::Year), "2002");
    EXPECT_EQ(TextOf(ids[0], Field::Year), "2001");
}

// The first difference is the row selected on the left; a pair that differs nowhere has no row selected,
// which would look like one that differs.
TEST_F(FindDuplicates, OnlyADifferenceIsSelectedAsTheDialogOpens)
{
    ILibraryWindow& library = open();
    // A second record with the same content as "Gene drift", which gives a pair without any
    // difference.
    const RecordId copy = StoreXML(*library.getDatabase(), {}, RecordOf(ids[2]), false);
    for (const auto& [right, differences, selected] :
         {std::tuple(ids[1], std::vector{Field::Title}, Field::Title), {copy, {}, Field::None}}) {
        FindDuplicatesDialogController dialog({ids[2], right, L"", differences}, library.window());
        dialog.show();
        activate(&dialog);
        // Lets the events of showing and activating the window arrive first, since focus could
        // otherwise still change the selection after the check.
        QApplication::processEvents();
        EXPECT_EQ(dialog.table(DualRefItemViewsDialogBase::Left).selectedField(), selected);
        EXPECT_EQ(dialog.table(DualRefItemViewsDialogBase::Right).selectedField(), Field::None);
    }
}

TEST_F(FindDuplicates, TheTablesShowEachFieldBesideTheSameField)
{
    ILibraryWindow& library = open();
    const RecordId four = StoreXML(*library.getDatabase(), {},
                                   MakeRecord({{Field::Author, L"Li, Bo\rNg, Al\rOh, Cy\rUe, Di"},
                                               {Field::Title, L"Cell death"},
                                               {Field::Volume, L"1"}}),
                                   false);
    const RecordId one = StoreXML(
        *library.getDatabase(), {},
        MakeRecord({{Field::Author, L"Li, Bo"}, {Field::Title, L"Cell death"}, {Field::Volume, L"1"}}),
        false);
    // Four authors against one make the rows of unequal natural height, so the following rows line
    // up only if the shorter side is given extra room.
    FindDuplicatesDialogController dialog({four, one, L"", {Field::Author}}, library.window());
    dialog.show();
    QApplication::processEvents();
    const auto top = [&](DualRefItemViewsDialogBase::Side side, Field field) {
        const QMRefItemCell* row = dialog.table(side).rowOf(field);
        // -1 stands for a missing row. Two missing rows would compare as equal, so the loop below
        // also asks for a position above 0.
        return row ? row->mapTo(&dialog, QPoint()).y() : -1;
    };
    // Measures the row's label and not the row: rows that start level could still have their
    // labels at different heights.
    const auto titleTop = [&](DualRefItemViewsDialogBase::Side side, Field field) {
        const QLabel* title = dialog.table(side).rowOf(field)->findChild<QLabel*>();
        return title->mapTo(&dialog, QPoint()).y();
    };
    // The other side's room for more authors is below its one.
    EXPECT_EQ(titleTop(DualRefItemViewsDialogBase::Left, Field::Author),
              titleTop(DualRefItemViewsDialogBase::Right, Field::Author));
    // Notes are empty in both references and still have a row on each side.
    for (const Field field : {Field::Title, Field::Volume, Field::Notes}) {
        EXPECT_GT(top(DualRefItemViewsDialogBase::Left, field), 0);
        EXPECT_EQ(top(DualRefItemViewsDialogBase::Left, field), top(DualRefItemViewsDialogBase::Right, field))
            << static_cast<int>(field);
    }
    // Fewer authors on the left bring the rows back to their own height.
    dialog.record(DualRefItemViewsDialogBase::Left).setField(Field::Author, L"Li, Bo");
    // The new heights are worked out as the events are handled, so they are read only after this.
    QApplication::processEvents();
    EXPECT_EQ(top(DualRefItemViewsDialogBase::Left, Field::Title),
              top(DualRefItemViewsDialogBase::Right, Field::Title));
    // The year is a row of one line, which makes it the measure for an author row without extra
    // room.
    EXPECT_EQ(dialog.table(DualRefItemViewsDialogBase::Left).rowOf(Field::Author)->height(),
              dialog.table(DualRefItemViewsDialogBase::Left).rowOf(Field::Year)->height());
}

TEST_F(FindDuplicates, TheDialogLeavesRoomOnTheScreenForItsTitleBar)
{
    ILibraryWindow& library = open();
    const FindDuplicatesDialogController dialog({ids[0], ids[1], L"", {Field::Title}}, library.window());
    // The available size already leaves out what the system keeps for itself, such as a taskbar or
    // dock.
    const QSize room = dialog.screen()->availableSize();
    EXPECT_LE(dialog.width(), room.width());
    // The dialog's height doesn't include its frame, so the title bar is counted on top of it.
    EXPECT_LE(dialog.height() + dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight), room.height());
}

// Where a side has no room for both dates on one line, the second goes under the first, each whole with its
// label, where a line could end in "Last" and the next begin "Updated:".
TEST_F(FindDuplicates, EachDateStaysWithItsLabel)
{
    ILibraryWindow& library = open();
    const FindDuplicatesDialogController dialog({ids[0], ids[1], L"", {Field::Title}}, library.window());
    const QLabel* dates = dialog.findChild<QLabel*>("leftTimestamps");
    ASSERT_NE(dates, nullptr);
    const QString text = dates->text();
    ASSERT_TRUE(text.contains("Last")) << "both dates";
    // Laid out as the label wraps it, at each width from one date's to both.
    const QFontMetrics metrics(dates->font());
    // Starts at half the width of the whole text and stops short of all of it, so each width tried
    // forces a break somewhere.
    for (int width = metrics.horizontalAdvance(text) / 2; width < metrics.horizontalAdvance(text);
         width += 2) {
        QTextLayout layout(text, dates->font());
        QTextOption wrapping;
        // Breaks lines at ordinary spaces but not at no-break ones, which is what holds a label
        // and its date together.
        wrapping.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        // createLine gives an invalid line once the text is used up, which ends the loop.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line is read, as it decides how much text the
            // line takes.
            line.setLineWidth(width);
            // No-break spaces are turned into ordinary ones so that the line can be compared with
            // a label typed the usual way.
            const QString shown =
                text.mid(line.textStart(), line.textLength()).replace(QChar::Nbsp, ' ').trimmed();
            EXPECT_TRUE(shown.startsWith("Added to Library:") || shown.startsWith("Last Updated:"))
                << shown.toStdString() << " at " << width;
        }
        layout.endLayout();
    }
}

TEST_F(FindDuplicates, DifferencesAreThoseOfTheTextsAndOfWhetherThereAreFiles)
{
    // No library is needed, since the records compared exist only in memory.
    launch();
    // The same name, with its accent typed as a letter and, as macOS exports it, as a combining mark.
    const QMRecord a = MakeRecord({{Field::Title, L"A"},
                                   {Field::Author, L"Müller, Jürgen"},
                                   {Field::Year, L"2001"},
                                   {Field::FileAttachments, L"x"},
                                   {Field::Figure, L"f"}});
    // Against the first record, the author differs only in its encoding and both have files, so
    // neither is a difference. The year and the figure are missing here and the notes are missing
    // there. For an update, told by the last argument, notes that only this second record has
    // don't count, and the year alone remains.
    const QMRecord b = MakeRecord({{Field::Title, L"A"},
                                   {Field::Author, L"Mu\u0308ller, Ju\u0308rgen"},
                                   {Field::Notes, L"n"},
                                   {Field::FileAttachments, L"y"}});
    // The links of two references never agree; they differ where only one of them has files.
    EXPECT_THAT(FindRecordFieldDifferences(a, b, false),
                testing::UnorderedElementsAre(Field::Year, Field::Notes, Field::Figure));
    // An update takes no files.
    EXPECT_THAT(FindRecordFieldDifferences(a, b, true), ElementsAre(Field::Year));
}
