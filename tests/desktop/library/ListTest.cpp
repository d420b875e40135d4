/*
 * Drives a library window with clicks, keys, commands and messages, and checks the list, the
 * preview, the status line and the open reference windows against what the database holds. Tests
 * mostly fill the new library with addThree(), whose authors run in the opposite direction to some
 * of the years, so an order by author and one by year can be told apart. Many changes reach the
 * window through the event loop, which is why settle() stands between a change and its check.
 * Where a list is sorted on the thread pool, the pool is waited for first and the event loop
 * served after it.
 */
#include "desktop/library/LibraryWindowTest.h"
#include "desktop/library/list/ReferenceList.h"
#include "desktop/library/search/QuickSearchField.h"
#include "desktop/shell/clipboard/ClipSource.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/features/IStyleProvider.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/StatusProgress.h"
#include "desktop/shell/library/WindowMessages.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/shell/sorting/QMSortOptionsDialogController.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/text/ServiceText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "gateway/RecordListOutput.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "support/ApplicationFont.h"
#include "support/Colours.h"
#include "support/NextDialog.h"
#include "support/engine/ScriptedProgress.h"
#include "widgets/forms/ElidingLabel.h"
#include "widgets/styledtext/DocumentStream.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QThreadPool>
#include <QToolTip>
#include <QTreeView>

#include <cmath>
#include <map>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

using List = LibraryWindowTest;

TEST_F(List, CellsShowTheStartOfTheirField)
{
    // One short of the 258 characters that a cut title keeps, so that what follows lies across the
    // cut. A title of 260 shows whole and one of 300 is cut to 258 and an ellipsis. The emoji
    // takes two UTF-16 units and the accented e is a letter and a combining mark: a cut after 258
    // would split either, so both are kept whole.
    const std::wstring a257(257, L'a');
    const struct {
        Field field;
        std::wstring stored;
        std::string shown;
    } cases[] = {
        {Field::Title, std::wstring(260, L'a'), std::string(260, 'a')},
        {Field::Title, std::wstring(300, L'a'), std::string(258, 'a') + "..."},
        {Field::Title, a257 + L"😀 and more", std::string(257, 'a') + "😀..."},
        {Field::Title, a257 + L"e\u0301 and more", std::string(257, 'a') + "e\u0301..."},
        {Field::Title, L"First\rSecond", "First"},
        {Field::Author, L"Li, Bo\rNg, Al", "Li"},
        {Field::Rating, L"21", "2 of 5 stars"},
        {Field::Rating, L"150", "0 of 5 stars"},
        {Field::ReferenceType, L"", "Journal Article"},
    };
    for (const auto& [field, stored, text] : cases) {
        // For the reference type the empty text goes into the notes instead, so the record is
        // stored without a type being given and the cell shows the default one. The list is
        // replaced for each case, which leaves a single row to compare.
        library->displayRecordList(
            ListOf({add({{field == Field::ReferenceType ? Field::Notes : field, stored}})}), nullptr);
        EXPECT_THAT(shown(field), ElementsAre(text));
    }

    // The second id has this library's key but a number that no record here has. Its row stays in
    // the list and reads Error instead of being dropped or stopping the others from showing.
    library->displayRecordList(
        ListOf({add({{Field::Author, L"Li, Bo\rNg, Al"}}), {library->getDatabase()->GetKey(), 999}}),
        nullptr);
    // The flag is set before the message goes out, so whoever answers the message reads the new
    // value. The authors, stored on a line each, then show joined by semicolons where only the
    // first one showed before.
    Common::Preferences::bDisplayMultipleAuthors = true;
    Controller::MessageBus::application().Send(
        PreferencesChanged{.panels = {PreferencePanel::DisplayFields}});
    EXPECT_THAT(shown(), ElementsAre("Li, Bo; Ng, Al", "Error"));
}

TEST_F(List, AHeaderClickSortsThenReversesAndKeepsTheSelectionInView)
{
    const auto ids = addThree();
    // Eighty older references, enough to push the selected two far down once the years are in
    // order.
    for (int year = 1900; year < 1980; ++year)
        add({{Field::Author, L"Zed"}, {Field::Year, std::to_wstring(year)}});
    select({ids[0], ids[1]});

    clickHeader(Field::Year);
    EXPECT_EQ(shown(Field::Year).front(), "1900");
    EXPECT_THAT(selected(), ElementsAre("Smith", "Adams"));
    // The years 1900 to 1979 take rows 0 to 79, so Smith of 2001 is at row 80, Young at 81 and
    // Adams at 82. Row 80 is the first selected one and has to be scrolled to. After the second
    // click Adams of 2003 is at row 0, and the list has to scroll back.
    EXPECT_TRUE(table().isRowVisible(80));
    EXPECT_EQ(table().header().sortIndicatorSection(), columnOf(Field::Year));

    clickHeader(Field::Year);
    EXPECT_EQ(shown(Field::Year).front(), "2003");
    EXPECT_THAT(selected(), ElementsAre("Adams", "Smith"));
    EXPECT_TRUE(table().isRowVisible(0));
    EXPECT_EQ(table().header().sortIndicatorOrder(), Qt::DescendingOrder);
}

// Many selected records are found among the rows in one pass: the same records stay selected, and only they.
TEST_F(List, AHeaderClickKeepsAManyRecordScatteredSelection)
{
    std::string xml = "<xml><records>";
    // 7 and 101 have no common factor, so the years pass through all of 1900 to 2000 before one
    // comes again, and neighbours by author end far apart by year. Records 0, 1 and 15 get 1900,
    // 1907 and 1904, as 105 % 101 is 4.
    for (int i = 0; i < 3000; ++i)
        xml += "<record><contributors><authors><author>Author " + std::to_string(i) +
               "</author></authors></contributors><dates><year>" + std::to_string(1900 + i * 7 % 101) +
               "</year></dates></record>";
    CBasePtr<OVServices::IRecordList> added;
    ASSERT_EQ(library->getDatabase()->ImportRecords(xml + "</records></xml>", nullptr, added), Status::Ok);
    settle();
    std::vector<int> rows;
    for (int row = 0; row < 3000; row += 2)
        rows.push_back(row);
    table().selectRows(rows);
    // The sort changes the order in which the selected records are listed, so both sides are put
    // in order by author before they are compared.
    const auto inOrder = [](Texts texts) {
        std::ranges::sort(texts);
        return texts;
    };
    const Texts before = inOrder(selected());
    ASSERT_EQ(before.size(), 1500u);

    clickHeader(Field::Year);
    EXPECT_EQ(shown(Field::Year).front(), "1900");
    EXPECT_EQ(inOrder(selected()), before);
    // selected() answers with records, while the ranges are what the view marks as selected.
    // Counting their rows, both ends included, shows that no row is marked beyond the 1500
    // records.
    std::size_t selectedRows = 0;
    for (const auto& [first, last] : table().selectedRanges())
        selectedRows += static_cast<std::size_t>(last - first + 1);
    EXPECT_EQ(selectedRows, before.size());
}

// A large library's rows show while it is sorted on other threads: what the user does meanwhile stays, and
// another order or list asked for meanwhile takes the place of the one under way.
TEST_F(List, ALargeLibrarySortsAsideWhileItsRowsShowAndTheUsersChoiceStays)
{
    // While this object lives, a list of even one record is sorted aside, so three references
    // behave as a large library does.
    const ReferenceList::SortAsideFrom atOnce(1);
    const auto ids = addThree();
    const auto* bar = window().statusBar()->findChild<QProgressBar*>();
    // The sorted rows come on the main thread once the pool has sorted them: not before the window is served.
    const auto sortingEnds = [&] {
        QThreadPool::globalInstance()->waitForDone();
        settle();
        EXPECT_FALSE(bar->isVisible());
    };

    clickHeader(Field::Year);
    // Nothing has served the event loop since the click, so the rows are still in the order by
    // author.
    EXPECT_THAT(shown(), ElementsAre("Adams", "Smith", "Young"));
    EXPECT_TRUE(bar->isVisible());
    // A choice made between the click and the arrival of the sorted rows. It must be found again
    // in them: Young moves from row 2 to row 1.
    select({ids[2]});
    sortingEnds();
    EXPECT_THAT(shown(), ElementsAre("Smith", "Young", "Adams"));
    EXPECT_THAT(selected(), ElementsAre("Young"));
    EXPECT_EQ(table().header().sortIndicatorSection(), columnOf(Field::Year));

    clickHeader(Field::Title);
    clickHeader(Field::Year); // Of the order shown, so the other way round.
    sortingEnds();
    // By title the rows would be Adams, Smith, Young. Those of 2003, 2002 and 2001 show that the
    // title sort, asked for first, was given up and didn't land on top of the later one.
    EXPECT_THAT(shown(), ElementsAre("Adams", "Young", "Smith"));
    EXPECT_EQ(table().header().sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(Field::Title);
    window().searchField().setText("Young");
    QTest::keyClick(&window().searchField(), Qt::Key_Return);
    sortingEnds();
    EXPECT_THAT(shown(), ElementsAre("Young"));
    // The search replaced the list before the title sort ended, so that order was never shown and
    // the header still marks the year.
    EXPECT_EQ(table().header().sortIndicatorSection(), columnOf(Field::Year));
}

TEST_F(List, ALargeLibraryThatHasntKeptItsOrderOpensWithItsRowsAndThenSortsThem)
{
    const ReferenceList::SortAsideFrom atOnce(1);
    addThree();
    close();
    CBasePtr<OVServices::IDatabase> database;
    ASSERT_EQ(GetDatabaseService()->OpenDatabase((folder / "Test.qmk").utf8(), {}, nullptr, database),
              Status::Ok);
    // The sort is changed in the file while no window has it open. The library then asks for an
    // order by year, while the order kept with it is still the one by author.
    SortSpec byYear;
    byYear.AppendField(Field::Year);
    ASSERT_EQ(GetDatabaseExtension()->SetDatabaseProperty(
                  *database, OVServices::DatabaseProperty::LibrarySort, byYear.GetXML()),
              Status::Ok);
    ASSERT_EQ(database->Close(), Status::Ok);

    // Not through open(), which would activate the window as well: the next checks are of the
    // state before the sorted rows arrive.
    library = documents().openLibrary(folder / "Test.qmk");
    ASSERT_TRUE(library);
    const auto* bar = window().statusBar()->findChild<QProgressBar*>();
    EXPECT_THAT(shown(), ElementsAre("Adams", "Smith", "Young"));
    // Adams is selected only for being the first row, not because the user chose it. So once the
    // rows are sorted the selection goes to the new first row, Smith, unlike a user's choice,
    // which stays with its record.
    EXPECT_THAT(selected(), ElementsAre("Adams"));
    EXPECT_TRUE(bar->isVisible());
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_THAT(shown(), ElementsAre("Smith", "Young", "Adams"));
    EXPECT_THAT(selected(), ElementsAre("Smith")) << "the first row, as at an opening";
    // Viewed once the sorted rows are painted.
    EXPECT_THAT(preview(), HasSubstr("Smith"));
    // The viewed record must have its Quick Edit too, so the panel follows the sorted rows and not
    // just the preview.
    EXPECT_TRUE(library->providers().find<IReferenceEditors>()->getQuickEditControllerForRecord(
        library->viewedRecord()));
}

// A change of so many records that the library lets go of its kept order, as Change Text's, shows all
// references sorted again without holding the window: its rows and selection stay until the sort aside ends,
// and the list goes on following the library.
TEST_F(List, AllReferencesShownAgainAfterAChangeOfManyAreSortedAside)
{
    const ReferenceList::SortAsideFrom atOnce(1);
    std::string xml = "<xml><records>";
    // Starting from 1000 gives every number four digits, so the order as text is also the order by
    // number: Able1000 to Able1349, then Baker1350 to Baker1399.
    for (int i = 0; i < 400; ++i)
        xml += "<record><contributors><authors><author>" + std::string(i < 350 ? "Able" : "Baker") +
               std::to_string(1000 + i) + "</author></authors></contributors></record>";
    CBasePtr<OVServices::IRecordList> added;
    ASSERT_EQ(library->getDatabase()->ImportRecords(xml + "</records></xml>", nullptr, added), Status::Ok);
    QThreadPool::globalInstance()->waitForDone();
    settle();
    ASSERT_EQ(shown().front(), "Able1000");
    // From position 350, fifty records: all the Bakers.
    const auto bakers = added->CopyRange(350, 50);
    select({added->GetRecordID(0)});

    std::int64_t replaced = 0;
    // Renaming Able to Zed moves 350 records from before the Bakers to after them, so an order
    // kept from before would be wrong for most rows.
    ASSERT_EQ(GetDatabaseExtension()->ReplaceFieldText(
                  *added, Field::Author,
                  {.find = "Able", .replacement = ToServiceText(CStyledString(L"Zed"))}, nullptr, replaced),
              Status::Ok);
    ASSERT_EQ(replaced, 350);
    // The same list is asked for again, sorted and with the Bakers selected. Neither can be had
    // before the sort ends, so until then the old rows stay, with the old selection now reading
    // Zed1000.
    library->messages().Send(DisplayList{
        .records = library->currentRecordList(), .selected = bakers, .sort = true, .shows = ShownList::Same});
    const auto* bar = window().statusBar()->findChild<QProgressBar*>();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(shown().front(), "Zed1000");
    EXPECT_THAT(selected(), ElementsAre("Zed1000"));

    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_FALSE(bar->isVisible());
    // The fifty Bakers now fill rows 0 to 49 and are all selected, and the renamed records follow
    // up to Zed1349.
    EXPECT_EQ(shown().front(), "Baker1350");
    EXPECT_EQ(shown().back(), "Zed1349");
    EXPECT_EQ(library->selectedCount(), 50);
    EXPECT_EQ(selected().front(), "Baker1350");

    add({{Field::Author, L"Carter"}});
    settle();
    // Between the Bakers and the Zeds, at row 50. A list that was no longer taken for all
    // references would not have gained the new record.
    EXPECT_EQ(shown().at(50), "Carter") << "all references still";
}

TEST_F(List, TheSortDialogSkipsEmptyAndRepeatedLevels)
{
    addThree();
    ASSERT_TRUE(run("tools.sortLibrary"));
    auto* dialog = window().findChild<QMSortOptionsDialogController*>();
    // Finds a box by its accessible name, which must be one that the dialog has.
    const auto box = [&](const QString& name) {
        const auto boxes = dialog->findChildren<QComboBox*>();
        return *std::ranges::find(boxes, name, &QWidget::accessibleName);
    };
    SelectField(*box("Sort field 1"), Field::None);
    box("Sort order 2")->setCurrentText("Descending");
    SelectField(*box("Sort field 3"), Field::Year);
    // Level 1 is emptied and level 3 repeats a field, so a single key is left of them: the year,
    // with false for descending. That puts 2003 before 2002 and 2001 in the list below.
    EXPECT_THAT(dialog->sortSpec().keys(), ElementsAre(SortSpec::SortItem{Field::Year, false}));
    EXPECT_EQ(dialog->sortSpec().locale(), L"");
    // As the sort's progress does once it has taken a while.
    QObject::connect(dialog, &QDialog::accepted, [] { settle(); });
    dialog->accept();
    EXPECT_THAT(shown(), ElementsAre("Adams", "Young", "Smith"));
}

TEST_F(List, SelectsTheGivenRecordsNotAsManyRows)
{
    const auto ids = addThree();
    // Young is among the records to select but not among those to show. One row is selected, not
    // two as the count of given records would suggest.
    library->displayRecordList(ListOf({ids[0], ids[1]}), ListOf({ids[1], ids[2]}));
    EXPECT_THAT(selected(), ElementsAre("Smith"));
}

// The view paints its cells itself, for speed with a scattered selection: pixel for pixel as a table would.
TEST_F(List, PaintsAScatteredSelectionAsATableWould)
{
    for (int year = 1990; year < 2030; ++year)
        add({{Field::Author, L"Author " + std::to_wstring(year)},
             {Field::Year, std::to_wstring(year)},
             {Field::Title, L"A title"}});
    // A moved column makes the visual order differ from the model's, so painting that mixes up the
    // two gives another picture.
    table().header().moveSection(2, 0);
    // The rows cover the cases that differ when painted: runs of neighbours, single rows, even and
    // odd ones, and the last of the forty.
    table().selectRows({1, 2, 3, 7, 12, 13, 20, 39}, 12);
    // Scrolled a little, so that the painting can't rely on starting at the top of the first row.
    table().verticalScrollBar()->setValue(3);

    QTableView plain(&window()); // Of the same window, so that both are active or neither.
    // The model, selection and cell delegate are the list's own, so only the way of painting can
    // differ. The selection model has to be set after the model, since setModel() gives the view a
    // new one.
    plain.setModel(&table().rows());
    plain.setSelectionModel(table().selectionModel());
    plain.setItemDelegate(&table().cells());
    plain.setAlternatingRowColors(true);
    plain.setShowGrid(false);
    plain.setFrameShape(QFrame::NoFrame);
    plain.horizontalHeader()->hide();
    plain.verticalHeader()->hide();
    plain.verticalHeader()->setDefaultSectionSize(table().rowHeight(0));
    plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain.setFont(table().font());
    // Set before the widths, because the header raises a width that is below its minimum.
    plain.horizontalHeader()->setMinimumSectionSize(table().header().minimumSectionSize());
    // Goes from left to right, so the places already filled are final and a move doesn't disturb
    // them. moveSection() takes visual positions, hence the lookup of where the column stands at
    // that moment.
    for (int visual = 0; visual < table().rows().columnCount(); ++visual) {
        const int column = table().header().logicalIndex(visual);
        plain.setColumnWidth(column, table().columnWidth(column));
        plain.setColumnHidden(column, table().isColumnHidden(column));
        plain.horizontalHeader()->moveSection(plain.horizontalHeader()->visualIndex(column), visual);
    }
    // Without frame, headers and scroll bars, the plain table's viewport fills it, so the two
    // pictures have the same size. The scroll position follows once the table is shown, since the
    // range that limits it depends on the size.
    plain.resize(table().viewport()->size());
    plain.show();
    plain.verticalScrollBar()->setValue(table().verticalScrollBar()->value());

    EXPECT_EQ(table().viewport()->grab().toImage(), plain.viewport()->grab().toImage());
}

TEST_F(List, FollowsTheLibraryButAddsOnlyToAllReferences)
{
    const auto ids = addThree();
    select({ids[2]});
    add({{Field::Author, L"Baker"}});
    StoreXML(*library->getDatabase(), ids[2], MakeRecord({{Field::Author, L"Abel"}}), false);
    settle();
    // Baker, being new, takes its place by author. The changed record stays in the last row,
    // though Abel would come first, so an edit doesn't make a row jump.
    EXPECT_THAT(shown(), ElementsAre("Adams", "Baker", "Smith", "Abel"));
    EXPECT_THAT(preview(), HasSubstr("Abel"));

    ASSERT_TRUE(library->messages().Send(AddToTrash{.records = ListOf({ids[2]})}));
    // The selected row was the last one. With it gone, the selection goes to the row that is now
    // last.
    EXPECT_THAT(selected(), ElementsAre("Smith"));

    // As many rows as the library has records don't make it the whole library.
    ASSERT_TRUE(run("edit.selectAll"));
    EXPECT_EQ(stateOf("edit.selectAll").title, "Unselect &All");
    ASSERT_TRUE(run("references.showSelected"));
    // All three are shown, yet the list is a selection shown alone, so Cole isn't added to it and
    // the selection still counts three.
    add({{Field::Author, L"Cole"}});
    EXPECT_FALSE(library->showingAllReferences());
    EXPECT_EQ(library->selectedCount(), 3);
    ASSERT_TRUE(run("references.hideSelected"));
    EXPECT_THAT(shown(), IsEmpty());
    // With no rows left, the preview says so instead of keeping the last reference's text.
    EXPECT_EQ(preview(), "No reference is selected.");
}

// Scattered rows, shown alone and hidden: the list keeps their order, and the selection is all of them or
// nothing. Each list comes in the columns as the user left them, and the last one goes once the window has
// been served.
TEST_F(List, ShowsAndHidesScatteredRowsWithTheSelectionTheyLeave)
{
    for (const wchar_t* author : {L"Abel", L"Baker", L"Cole", L"Dunn", L"Eck", L"Ford", L"Gray"})
        add({{Field::Author, author}});
    QMLibraryHeaderView& header = table().header();
    header.moveSection(header.visualIndex(columnOf(Field::Year)), 0);
    header.resizeSection(columnOf(Field::Title), 321);
    // The columns as a user sees them. A hidden section counts as -1, since its place can't be
    // seen.
    const auto columns = [&] {
        std::vector<std::pair<int, int>> placesAndWidths;
        for (int section = 0; section < header.count(); ++section)
            placesAndWidths.emplace_back(header.isSectionHidden(section) ? -1 : header.visualIndex(section),
                                         header.sectionSize(section));
        return placesAndWidths;
    };
    const auto before = columns();
    const auto scatter = [&] { table().selectRows({1, 3, 4, 6}); };
    scatter();
    // Becomes null when the model is deleted. The list gets another model for the new rows, and
    // the old one is deleted later, from the event loop, which the wait below serves.
    const QPointer<QAbstractItemModel> last = table().model();
    ASSERT_TRUE(run("references.showSelected"));
    EXPECT_NE(table().model(), last);
    EXPECT_EQ(columns(), before);
    EXPECT_EQ(header.sortIndicatorSection(), columnOf(Field::Author));
    EXPECT_TRUE(QTest::qWaitFor([&] { return last.isNull(); }));
    EXPECT_THAT(shown(), ElementsAre("Baker", "Dunn", "Eck", "Gray"));
    // Rows 1, 3, 4 and 6 have become rows 0 to 3, so the four single picks must now be one range.
    // The selection is asked for in three ways, which have to agree: as ranges, as records and as
    // the selection model's rows.
    EXPECT_THAT(table().selectedRanges(), ElementsAre(RowSelectionModel::RowRange{0, 3}));
    EXPECT_THAT(selected(), ElementsAre("Baker", "Dunn", "Eck", "Gray"));
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 4);

    ASSERT_TRUE(run("references.showAll"));
    scatter();
    ASSERT_TRUE(run("references.hideSelected"));
    // Rows 0, 2 and 5 of the seven are left, and hiding leaves nothing selected.
    EXPECT_THAT(shown(), ElementsAre("Abel", "Cole", "Ford"));
    EXPECT_THAT(table().selectedRanges(), IsEmpty());
    EXPECT_FALSE(table().selectionModel()->hasSelection());
    EXPECT_THAT(selected(), IsEmpty());
    table().selectRows({2});
    EXPECT_THAT(selected(), ElementsAre("Ford"));
    table().selectRows({0, 1});
    // Hides from the three rows shown, not from all references: what was hidden before doesn't
    // come back.
    ASSERT_TRUE(run("references.hideSelected"));
    EXPECT_THAT(shown(), ElementsAre("Ford"));
}

TEST_F(List, RecordsCreatedToBeShownInPlaceOfAllReferencesAreSortedAndJoinItWhenTheyAreNot)
{
    addThree();
    clickHeader(Field::Year);
    // The records are made inside the call, so the window knows that they are to be shown alone.
    // They are given as 2000, then 1999, and shown by year, the order chosen before.
    library->displayCreatedRecords([&] {
        return ListOf({add({{Field::Author, L"Abel"}, {Field::Year, L"2000"}}),
                       add({{Field::Author, L"Zed"}, {Field::Year, L"1999"}})});
    });
    EXPECT_FALSE(library->showingAllReferences());
    EXPECT_THAT(shown(), ElementsAre("Zed", "Abel"));
    ASSERT_TRUE(run("references.showAll"));
    // The two also have their places among all references, though they weren't shown there as they
    // were made: 1999, 2000, 2001, 2002, 2003.
    EXPECT_THAT(shown(), ElementsAre("Zed", "Abel", "Smith", "Young", "Adams"));

    // What was created before a failure is in the list that stays.
    EXPECT_THROW(library->displayCreatedRecords([&]() -> ILibraryWindow::RecordList {
        add({{Field::Author, L"Cole"}, {Field::Year, L"2000"}});
        throw std::runtime_error("The import failed.");
    }),
                 std::runtime_error);
    // The failure is passed on to the caller and the list isn't replaced. Cole, stored before the
    // throw, has joined it and comes after Abel, which has the same year.
    EXPECT_TRUE(library->showingAllReferences());
    EXPECT_THAT(shown(), ElementsAre("Zed", "Abel", "Cole", "Smith", "Young", "Adams"));
}

// References dropped from another library's window take their places in the list's order, whatever it shows.
TEST_F(List, ReferencesDroppedFromAnotherLibraryTakeTheirPlacesInTheOrder)
{
    const auto ids = addThree();
    ILibraryWindow& source = newLibrary("Source.qmk");
    // What is dropped is the reference selected in the source window, so Baker has to be selected
    // there first.
    source.selectRecords(*ListOf({StoreXML(
        *source.getDatabase(), {}, MakeRecord({{Field::Author, L"Baker"}, {Field::Year, L"2004"}}), false)}));
    activate(library->window());
    ILibraryGroups& groups = *library->providers().find<ILibraryGroups>();
    const auto search = [this](const QString& text) {
        window().searchField().setText(text);
        QTest::keyClick(&window().searchField(), Qt::Key_Return);
    };
    // The cases run one after another in the same window. The one by year comes last because its
    // sort would outlast it, and the others expect the order by author. Baker has no title with
    // "therapy" and isn't in the group, but is shown in both for having been dropped there.
    const struct {
        const char* name;
        std::function<void()> show;
        Texts shown;
    } cases[] = {
        {"all references by author", [] {}, {"Adams", "Baker", "Smith", "Young"}},
        {"a group",
         [&] { groups.postGroup(L"Two", ListOf({ids[0], ids[2]}).get()); },
         {"Adams", "Baker", "Young"}},
        {"the references that a quick search found", [&] { search("therapy"); }, {"Baker", "Smith", "Young"}},
        {"all references by year, descending",
         [this] {
             clickHeader(Field::Year);
             clickHeader(Field::Year);
         },
         {"Baker", "Adams", "Young", "Smith"}},
    };
    for (const auto& [name, show, order] : cases) {
        SCOPED_TRACE(name);
        show();
        QMimeData data;
        Controller::ClipSource::PutRecordListSource(data, source.getDatabase()->GetKey());
        const QPoint point(100, 3);
        // The enter event goes first, as in a real drag. The point is near the list's top edge and
        // Baker still ends second in the first two cases: the order decides its place, not the
        // pointer.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table().viewport(), &enter);
        QApplication::sendEvent(table().viewport(), &drop);
        ASSERT_TRUE(drop.isAccepted());
        settle();
        EXPECT_THAT(shown(), testing::ElementsAreArray(order));
        EXPECT_THAT(selected(), ElementsAre("Baker"));
        // Not being the group's, they are counted against the library.
        const QLabel* status = &statusCounts();
        // The library holds the three and Baker, so a group of two with Baker added reads 3 of 4.
        EXPECT_THAT(status->text().toStdString(),
                    testing::StartsWith("Showing " + std::to_string(order.size()) + " of 4 references"));

        // As it was, for the next.
        const auto dropped = library->GetSelectedRecordList();
        // The dropped record was taken from the selection beforehand, because clearing the search
        // and choosing another list may change it. In the Trash it no longer counts, so the next
        // case starts with three references again.
        search("");
        groups.selectGroup(kAllReferencesId);
        ASSERT_TRUE(library->messages().Send(AddToTrash{.records = dropped}));
    }
}

TEST_F(List, SelectAllIsOfferedOnlyWhenThereIsSomethingToSelect)
{
    // A new library has no rows, so the command is off. The empty title means that its usual one
    // stands.
    EXPECT_FALSE(stateOf("edit.selectAll").enabled);
    EXPECT_EQ(stateOf("edit.selectAll").title, "");

    addThree();
    EXPECT_TRUE(stateOf("edit.selectAll").enabled);
    EXPECT_EQ(stateOf("edit.selectAll").title, "");
    ASSERT_TRUE(run("edit.selectAll"));
    EXPECT_EQ(stateOf("edit.selectAll").title, "Unselect &All");
    // With all rows selected the same command takes the selection back, as its title said.
    ASSERT_TRUE(run("edit.selectAll"));
    EXPECT_THAT(selected(), IsEmpty());
}

TEST_F(List, SelectAllChoosesTheReferencesFromEveryPaneButATextField)
{
    addThree();
    activate(&window());
    auto* groups = window().findChild<QTreeView*>();
    ASSERT_TRUE(groups);
    const std::pair<const char*, QWidget*> panes[] = {
        {"groups", groups}, {"preview", &window().previewView()}, {"window", &window()}};
    for (const auto& [name, pane] : panes) {
        SCOPED_TRACE(name);
        // Needed for each pane: with the selection left by the one before, the command would
        // unselect.
        table().clearSelection();
        EXPECT_TRUE(stateOf("edit.selectAll", pane).enabled);
        ASSERT_TRUE(run("edit.selectAll", pane));
        EXPECT_EQ(library->selectedCount(), 3);
        EXPECT_EQ(stateOf("edit.selectAll", pane).title, "Unselect &All");
    }

    // A text field selects its own text.
    table().clearSelection();
    // With the focus in the field the command goes to its text, and the list stays without a
    // selection.
    QuickSearchField& field = window().searchField();
    field.setText("Adams");
    field.setFocus();
    ASSERT_TRUE(run("edit.selectAll", &field));
    EXPECT_EQ(field.selectedText(), "Adams");
    EXPECT_EQ(library->selectedCount(), 0);
}

// Past some hundreds of changes the library lets go of the order that it keeps, and would sort itself afresh
// as it opened.
TEST_F(List, ALibraryClosedAfterManyChangesOpensInTheOrderThatItKept)
{
    std::string xml = "<xml><records>";
    // Fifty names for 400 records, so each name comes eight times. The order among equal names has
    // to survive as well.
    for (int i = 0; i < 400; ++i)
        xml += "<record><contributors><authors><author>Author " + std::to_string(i % 50) +
               "</author></authors></contributors></record>";
    CBasePtr<OVServices::IRecordList> added;
    ASSERT_EQ(library->getDatabase()->ImportRecords(xml + "</records></xml>", nullptr, added), Status::Ok);
    // The notes aren't what the list is sorted by. It is the number of changes that counts here,
    // not that a row would move.
    ASSERT_EQ(GetDatabaseExtension()->SetField(*added, Field::Notes, "Read again", nullptr), Status::Ok);
    settle();
    const Texts before = TextsOf(*library->currentRecordList(), Field::Author);
    close();

    CBasePtr<OVServices::IDatabase> database;
    ASSERT_EQ(GetDatabaseService()->OpenDatabase((folder / "Test.qmk").utf8(), {}, nullptr, database),
              Status::Ok);
    std::string sortXml;
    // The order is asked for with the same sort that the library has stored, since another one
    // would have to be sorted in any case.
    ASSERT_EQ(GetDatabaseExtension()->GetDatabaseProperty(*database,
                                                          OVServices::DatabaseProperty::LibrarySort, sortXml),
              Status::Ok);
    int reports = 0;
    // Counts the calls and answers true, which lets the work go on. A sort that really runs would
    // report here, so no reports at all means that the kept order was used.
    const auto progress = CreateInstance<ScriptedProgress>([&](int) { return ++reports, true; });
    CBasePtr<OVServices::IRecordList> sorted;
    ASSERT_EQ(GetDatabaseExtension()->SortLibrary(*database, sortXml, progress.get(), sorted), Status::Ok);
    EXPECT_EQ(reports, 0) << "sorted afresh";
    EXPECT_EQ(TextsOf(*sorted, Field::Author), before);
    ASSERT_EQ(database->Close(), Status::Ok);
}

TEST_F(List, TypingSelectsByTheSortedField)
{
    addThree();
    QTest::keyClicks(&table(), "smi");
    EXPECT_THAT(selected(), ElementsAre("Smith"));
    // Typing moves the keyboard's current row along with the selection, so Down goes on from Smith
    // and not from the top.
    QTest::keyClick(&table(), Qt::Key_Down);
    EXPECT_THAT(selected(), ElementsAre("Young"));
}

// Change Fields, as Change Text, sorts the list again: a change of the field that it is sorted by moves rows.
TEST_F(List, ChangeFieldsOfTheSortedFieldSortsTheListAgain)
{
    addThree();
    add({{Field::Author, L"Zed"}}); // Without a title, first by title until it has one.
    clickHeader(Field::Title);
    EXPECT_THAT(shown(), ElementsAre("Zed", "Adams", "Smith", "Young"));
    // Prepared before the command runs, because the handler has to fill in and close the dialog
    // that the command opens.
    OnNextDialog([](QDialog& dialog) {
        auto& field = *dialog.findChild<QComboBox*>("changeField");
        field.setCurrentIndex(field.findText("Title"));
        // Setting the index in code doesn't emit activated(), which is the signal of a user's
        // choice, so it is emitted here.
        emit field.activated(field.currentIndex());
        dialog.findChild<QTextEdit*>("styledText")->insertPlainText("zz");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    alerts.answer(L"OK");
    ASSERT_TRUE(run("tools.changeAndMoveFields", &window()));
    EXPECT_EQ(alerts.takeTexts().size(), 2u);
    // The reference without a title was first. Its title is now only "zz", which puts it last, and
    // so shows that the list was sorted again.
    EXPECT_THAT(shown(Field::Title),
                ElementsAre("Cell wallszz", "Gene therapy of the cellzz", "Therapy, gene and cellzz", "zz"));
    EXPECT_TRUE(library->showingAllReferences());
}

// Each window marks its reference read as it opens, and only those.
TEST_F(List, ReturnOpensTheFirstTenAndMarksOnlyThoseRead)
{
    for (int count = 0; count < 15; ++count)
        add({{Field::Author, L"Li"}});
    table().selectAll();
    // Counted beforehand, so that the library's own window doesn't matter to the ten.
    const auto before = AppWindow::openWindows().size();
    QTest::keyClick(&table(), Qt::Key_Return);
    EXPECT_EQ(AppWindow::openWindows().size(), before + 10);
    settle();
    const auto& shown = *table().rows().records();
    // Checked both ways for all fifteen: rows 0 to 9 must be read and rows 10 to 14 must not.
    for (int row = 0; row < shown.GetCount(); ++row)
        EXPECT_EQ(TextOf(shown.GetRecordID(row), Field::ReadStatus) == "1", row < 10) << row;
}

TEST_F(List, AnOpenReferenceFollowsIntoTheTrashAndClosesWhenThatIsEmptied)
{
    const auto records = ListOf({addThree().front()});
    library->editReferences(records);
    ASSERT_TRUE(library->messages().Send(AddToTrash{.records = records}));
    // The library's window and the reference's, which stayed open as its record moved to the
    // Trash. Emptying the Trash closes the second.
    EXPECT_EQ(AppWindow::openWindows().size(), 2);
    alerts.answer(L"Yes");
    EXPECT_TRUE(library->messages().Send(EmptyTrash{}));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"empty the Trash")));
    EXPECT_EQ(AppWindow::openWindows().size(), 1);
}

// A window that can't close keeps its record in the Trash, and every record emptied with it keeps its edits.
TEST_F(List, AnEmptyingThatAWindowStopsLosesNoEdit)
{
    const std::vector<RecordId> three = addThree();
    const auto records = ListOf({three[0], three[1]});
    library->editReferences(records);
    auto* editors = library->providers().find<IReferenceEditors>();
    IReferenceEditor* edited = editors->getOpenRefWinCon(three[0]);
    IReferenceEditor* busy = editors->getOpenRefWinCon(three[1]);
    ASSERT_TRUE(edited && busy);
    // Into the Trash with its edit, as a window goes whose edits it couldn't store.
    ASSERT_TRUE(edited->doAttachUrl(L"https://example.org/", false));
    CBasePtr<OVServices::IRecordList> trashed;
    ASSERT_EQ(library->getDatabase()->MoveToTrash(*records, nullptr, trashed), Status::Ok);
    // The two lists match by position, each record with the one that it became in the Trash, and
    // the open windows follow. From here on a window is looked up by its own refID(), not by the
    // old id.
    editors->moveRefWindows(*records, *trashed);
    // A dialog made modal once it shows holds its window alone, as a save under way does.
    auto* dialog = new QDialog(busy->recordView()->window());
    dialog->show();
    dialog->setModal(true);
    // Qt counts a dialog as modal from the moment it is shown, so this one, set later, blocks its
    // parent without being the application's active modal widget.
    ASSERT_FALSE(QApplication::activeModalWidget());
    CBasePtr<OVServices::IDatabase> trash;
    ASSERT_EQ(library->getDatabase()->GetSecondaryDatabase(trash), Status::Ok);

    alerts.answer(L"Yes");
    EXPECT_FALSE(library->messages().Send(EmptyTrash{}));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"empty the Trash")));
    // The answer was yes, but one of the two windows couldn't close. Both records stay, not only
    // the one in the busy window, and the other window is still open with its edit.
    EXPECT_EQ(trash->GetRecordCount(), 2);
    ASSERT_EQ(editors->getOpenRefWinCon(edited->refID()), edited);
    EXPECT_EQ(edited->record().GetField(Field::Url).text(), L"https://example.org/");

    // Once the window can close, both go.
    dialog->hide();
    // The refused emptying used up the first answer, and the question is asked again.
    alerts.answer(L"Yes");
    EXPECT_TRUE(library->messages().Send(EmptyTrash{}));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"empty the Trash")));
    EXPECT_EQ(trash->GetRecordCount(), 0);
    EXPECT_EQ(AppWindow::openWindows().size(), 1);
}

// A dark theme's highlight is bright, leaving its text little contrast: the marks that are faint elsewhere,
// a read reference's and the stars not lit, are drawn whole on it.
TEST_F(List, TheFaintMarksOfASelectedRowShowOnABrightHighlight)
{
    // The palette belongs to the whole application, so the usual one is kept and put back at the
    // end.
    const QPalette usual = QApplication::palette();
    const QPalette dark = DarkPalette(usual);
    QApplication::setPalette(dark);
    add({{Field::Author, L"Li"}, {Field::ReadStatus, L"1"}, {Field::Rating, L"0"}});
    add({{Field::Author, L"Ng"}, {Field::ReadStatus, L"1"}});
    // Selects row 0 alone. Row 1 keeps the alternate background and is the measure of how faint a
    // read mark is without a highlight.
    click(0, Field::Author);
    table().setFocus();
    // How far the cell's pixels stray from its background at most.
    const auto contrast = [&](int row, Field field, const QColor& background) {
        const QModelIndex index = table().rows().index(row, columnOf(field));
        // A column may lie outside the viewport. It is scrolled to and painted before the picture
        // is taken, and the check below confirms that part of the cell is in it.
        table().scrollTo(index);
        settle();
        const QImage shown = table().viewport()->grab().toImage();
        const QRect cell = table().visualRect(index);
        EXPECT_FALSE((cell & shown.rect()).isEmpty());
        return MostStrayFrom(shown, cell, background);
    };
    const QColor highlight = dark.color(QPalette::Highlight);
    EXPECT_GE(contrast(0, Field::ReadStatus, highlight), 70);
    EXPECT_GE(contrast(0, Field::Rating, highlight), 70);
    const int faint = contrast(1, Field::ReadStatus, dark.color(QPalette::AlternateBase));
    const int whole = contrast(1, Field::Author, dark.color(QPalette::AlternateBase));
    EXPECT_GT(faint, 20) << "a read reference is marked";
    // The author's text in the same row sets the scale. If it strays from the background by 150,
    // the mark must stay below 100, but above 20 to be seen at all.
    EXPECT_LT(faint, whole * 2 / 3) << "faintly";
    QApplication::setPalette(usual);
}

// The term that a search found stands out on a selected row too, in the dark palette and the light one, where
// it was drawn in the light blue of the highlight on white.
TEST_F(List, ASearchTermOnASelectedRowIsReadable)
{
    // The relative luminance of WCAG: each channel is made linear, then weighted by how bright the
    // eye finds it.
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const auto ratio = [&](const QColor& a, const QColor& b) {
        // The braces make minmax() return values. Given two arguments, it would return references
        // to temporaries that are gone by the next line.
        const auto [dim, bright] = std::minmax({luminance(a), luminance(b)});
        // From 1 for equal colours to 21 for black on white, which is 1.05 / 0.05.
        return (bright + 0.05) / (dim + 0.05);
    };
    const QPalette usual = QApplication::palette();
    const QPalette dark = DarkPalette(usual);
    // The light colours are set here, so the result doesn't depend on the palette of the desktop
    // that runs the test.
    QPalette light = usual;
    light.setColor(QPalette::Text, QColor(35, 38, 39));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Highlight, QColor(61, 174, 233));
    light.setColor(QPalette::HighlightedText, Qt::white);

    add({{Field::Author, L"Adams"}});
    click(0, Field::Author);
    // The highlight is switched on in the cells directly, so the row stays selected, which a
    // search wouldn't ensure.
    table().cells().enableSearchHighlight({"Adams"}, Field::AnyField);
    for (const auto& [name, palette] : {std::pair{"dark", dark}, std::pair{"light", light}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        table().viewport()->update();
        settle();
        const QImage shown = table().viewport()->grab().toImage();
        const QRect cell =
            table().visualRect(table().rows().index(0, columnOf(Field::Author))) & shown.rect();
        // The mark is the colour that covers most of the cell but the row's own; its text, what stands out
        // from it most.
        std::map<QRgb, int> counts;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x)
                ++counts[shown.pixel(x, y)];
        }
        // Without this the row's own highlight would be the most frequent colour and be taken for
        // the mark.
        counts.erase(palette.color(QPalette::Highlight).rgb());
        ASSERT_FALSE(counts.empty());
        const QColor mark(
            std::ranges::max_element(counts, {}, [](const auto& count) { return count.second; })->first);
        // Smoothed letter edges give many colours between text and mark, with less contrast. The
        // greatest ratio is therefore that of the text itself.
        double most = 0;
        for (const auto& [pixel, count] : counts)
            most = std::max(most, ratio(mark, QColor(pixel)));
        // 4.5 is the least contrast that WCAG asks for text of normal size.
        EXPECT_GE(most, 4.5) << mark.name().toStdString();
    }
    QApplication::setPalette(usual);
}

TEST_F(List, ClicksSetRatingAndReadStatus)
{
    const RecordId id = add({{Field::Author, L"Li"}, {Field::Rating, L"35"}});
    click(0, Field::Rating, 20);
    EXPECT_EQ(TextOf(id, Field::Rating), "35") << "The first click only selects the row.";
    // A star is worth 20. At 20 pixels the click meets the second star: 35 isn't yet two stars, so
    // it becomes 40. The same star clicked again goes out, leaving 20. The first star, at 10
    // pixels, goes out too, leaving 0. At 70 the fifth star gives 100, and then 80 when clicked
    // again.
    for (const auto& [x, stored] : {std::pair{20, "40"}, {20, "20"}, {10, "0"}, {70, "100"}, {70, "80"}}) {
        click(0, Field::Rating, x);
        EXPECT_EQ(TextOf(id, Field::Rating), stored);
    }
    EXPECT_TRUE(stateOf("references.rate4").checked);
    // The rating changed five times and the reference is still unread, so there is nothing to mark
    // as unread. With the preference set below, a change of rating marks it read.
    EXPECT_FALSE(stateOf("references.markAsUnread").enabled);

    Common::Preferences::bReadIfRatingIsChanged = true;
    ASSERT_TRUE(run("references.rate2"));
    EXPECT_EQ(TextOf(id, Field::ReadStatus), "1");
    EXPECT_FALSE(stateOf("references.markAsRead").enabled);
    // A click on the status turns it round, here from read back to unread.
    click(0, Field::ReadStatus);
    EXPECT_EQ(TextOf(id, Field::ReadStatus), "0");
}

TEST_F(List, ViewingMarksReadButAnotherStyleDoesNot)
{
    const auto ids = addThree();
    // Selected before the preference is set, so viewing this reference hasn't marked it.
    select({ids[0]});
    Common::Preferences::bReadIfOpenInLibWindowPanes = true;
    const std::string before = preview();
    Providers::application().find<IStyleProvider>()->SetCurrentStyle("Vancouver");
    // The preview is drawn again for the same reference, some time after the style is set. Only
    // when the new text is there can the check below show that drawing it marked nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview() != before; }));
    EXPECT_THAT(shown(Field::ReadStatus), ElementsAre("Unread", "Unread", "Unread"));
    select({ids[1]});
    EXPECT_THAT(shown(Field::ReadStatus), ElementsAre("Unread", "Read", "Unread"));
    EXPECT_TRUE(library->providers().find<IReferenceEditors>()->getQuickEditControllerForRecord(ids[1]));
}

// The window shows its rows first, and a selection that the user makes meanwhile is the one that is viewed.
TEST_F(List, AnOpeningLibraryViewsItsFirstReferenceOnceShownOrWhatTheUserChoseMeanwhile)
{
    const auto ids = addThree();
    Common::Preferences::bReadIfOpenInLibWindowPanes = true;
    close();
    // Not through open(), so that the selection below is made before the window gets to viewing
    // its first reference.
    library = documents().openLibrary(folder / "Test.qmk");
    ASSERT_TRUE(library);
    select({ids[1]});
    settle();
    EXPECT_THAT(preview(), HasSubstr("Smith"));
    // Adams being unread shows that the first reference wasn't viewed even for a moment before the
    // user's choice.
    EXPECT_THAT(shown(Field::ReadStatus), ElementsAre("Unread", "Read", "Unread"));
    EXPECT_TRUE(library->providers().find<IReferenceEditors>()->getQuickEditControllerForRecord(ids[1]));

    close();
    open();
    settle();
    EXPECT_THAT(preview(), HasSubstr("Adams"));
    // This time nothing is chosen, so Adams is viewed and marked. Smith is still read from the
    // opening before, as its mark was stored in the library.
    EXPECT_THAT(shown(Field::ReadStatus), ElementsAre("Read", "Read", "Unread"));
}

// As when viewing marks the reference read.
TEST_F(List, ThePreviewKeepsItsPlaceWhileItsTextStaysTheSame)
{
    const auto ids = addThree();
    select({ids[0]});
    settle();
    QMPreviewView& preview = window().previewView();
    // The cursor stands for the reader's place: a preview whose text is set again loses it and
    // starts from 0.
    preview.moveCursor(QTextCursor::End);
    const int end = preview.textCursor().position();
    ASSERT_GT(end, 0);

    // Changes the record but no text that the preview shows, so the cursor must not move. The new
    // author below does change the text, and the preview then starts from the top.
    ASSERT_TRUE(run("references.markAsRead"));
    settle();
    EXPECT_EQ(preview.textCursor().position(), end);
    StoreXML(*library->getDatabase(), ids[0], MakeRecord({{Field::Author, L"Abel"}}), false);
    settle();
    // The local variable hides the method of the same name, hence this->.
    EXPECT_THAT(this->preview(), HasSubstr("Abel"));
    EXPECT_EQ(preview.textCursor().position(), 0);
}

// The first too, which a reference of only an abstract leaves empty.
TEST_F(List, ThePreviewShowsEachParagraphInTheFormatsOfItsStyle)
{
    const RecordId id = add({{Field::Abstract, L"Only this."}});
    select({id});
    settle();
    QTextDocument formatted;
    // Formats the same record into a document of its own, as the model for what the preview should
    // hold.
    DocumentStream stream(formatted);
    const auto records = ListOf({id});
    CPrintRecordListDataSource source(*records);
    DoFileStream(source, stream);
    const QTextDocument& shown = *window().previewView().document();
    // The loop below moves through both documents but looks for the end of the first only, so they
    // must have equally many paragraphs.
    ASSERT_EQ(shown.blockCount(), formatted.blockCount());
    for (QTextBlock a = shown.begin(), b = formatted.begin(); a.isValid(); a = a.next(), b = b.next())
        EXPECT_EQ(a.blockFormat(), b.blockFormat()) << a.text().toStdString();
}

TEST_F(List, ThePreviewLinksAddresses)
{
    Providers::application().find<IStyleProvider>()->SetCurrentStyle("Show All Fields");
    // The closing bracket belongs to the address, as it has its opening one inside, but the full
    // stop after it belongs to the sentence.
    select({add({{Field::Notes, L"See https://example.org/a_(b). Not this."}})});
    EXPECT_THAT(window().previewView().toHtml().toStdString(),
                HasSubstr("href=\"https://example.org/a_(b)\""));
}

TEST_F(List, EachLibraryShowsItsShareOfAPostedList)
{
    const auto ids = addThree();
    ILibraryWindow& other = newLibrary("Other.qmk");
    StoreXML(*other.getDatabase(), {}, MakeRecord({{Field::Author, L"Else"}}), false);
    Controller::MessageBus::application().Send(
        DisplayRecordsInLibraries{.records = ListOf({ids[2], ids[0]})});
    // In the order in which they were posted, not sorted by author. None of the records is the
    // other library's, so that window keeps showing all of its references.
    EXPECT_THAT(shown(), ElementsAre("Young", "Adams"));
    EXPECT_TRUE(other.showingAllReferences());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
}

// As the list shows them, before the event loop draws the list: a script is answered then.
TEST_F(List, TheStatusLineCountsTheListThatItShowsAtOnce)
{
    const QLabel* status = &statusCounts();
    EXPECT_EQ(status->text().toStdString(), "Showing 0 of 0 references.");
    std::vector<RecordId> ids;
    library->displayCreatedRecords([&] {
        ids = addThree();
        return ListOf(ids);
    });
    EXPECT_EQ(status->text().toStdString(), "Showing 3 of 3 references.");
    library->displayRecordList(ListOf({ids[0]}), nullptr);
    EXPECT_EQ(status->text().toStdString(), "Showing 1 of 3 references.");
}

// At a large font in a window at its least width, a group's counts are cut short with an ellipsis, and whole
// in their tooltip, where they were cut off mid-word: "(All Reference".
TEST_F(List, TheStatusLineCutsLongCountsShortAndShowsThemWholeInItsTooltip)
{
    const ApplicationFont font(22);
    const auto ids = addThree();
    library->providers().find<ILibraryGroups>()->postGroup(L"Two", ListOf({ids[0], ids[2]}).get());
    window().resize(window().minimumSize());
    QApplication::processEvents();
    const ElidingLabel* status = &statusCounts();
    // A condition for the test rather than its result: if the text fitted, nothing would be cut
    // and the checks below would say nothing.
    ASSERT_GT(status->fontMetrics().horizontalAdvance(status->text()), status->contentsRect().width())
        << status->text().toStdString();
    EXPECT_TRUE(status->shownText().endsWith(QChar(0x2026))) << status->shownText().toStdString();
    EXPECT_GE(status->height(), status->fontMetrics().height()) << "the counts follow the font's height";
    const QPoint middle = status->rect().center();
    // The event is sent by hand, so the test needn't hover and wait. The tooltip must have the
    // whole text, not the shortened one.
    QHelpEvent tip(QEvent::ToolTip, middle, status->mapToGlobal(middle));
    QApplication::sendEvent(const_cast<ElidingLabel*>(status), &tip);
    EXPECT_EQ(QToolTip::text(), status->text());
    QToolTip::hideText();
}

TEST_F(List, TheStatusLineShowsProgressOnlyWhileThereIsWork)
{
    using enum StatusProgress::Step;
    const auto* bar = window().statusBar()->findChild<QProgressBar*>();
    EXPECT_FALSE(bar->isVisible());
    library->messages().Send(StatusProgress{.value = 2, .maximum = 10, .text = L"Sending..."});
    // Without a step the message sets the value, and this one adds one to it: 2 becomes 3.
    library->messages().Send(StatusProgress{.step = Increment});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 3);
    // The value has reached the maximum but the work hasn't ended. The bar stays and gets the
    // maximum 0, which Qt draws as busy without a measure. It takes the End step to hide it.
    library->messages().Send(StatusProgress{.value = 5, .maximum = 5});
    EXPECT_EQ(bar->maximum(), 0);
    library->messages().Send(StatusProgress{.step = End});
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(List, TabGoesFromTheListDownThePanel)
{
    select({addThree()[0]});
    activate(&window());
    table().setFocus();
    QStringList order;
    for (int step = 0; step < 5; ++step) {
        // Sent to whichever widget has the focus now, since each Tab hands it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->metaObject()->className();
    }
    // The style, the preview, then Quick Edit's tab, reference type and empty-field button.
    EXPECT_THAT(order, ElementsAre("QComboBox", "QMPreviewView", "QTabBar", "QComboBox", "QToolButton"));
}

TEST_F(List, TabGoesFromTheSearchFieldToTheListWhateverQuickEditHasShown)
{
    // With a reference selected, Quick Edit has made its fields, which must not come between the
    // search field and the list in the tab order.
    select({addThree()[0]});
    activate(&window());
    window().searchField().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&window().searchField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &table())
        << QApplication::focusWidget()->metaObject()->className();
}

TEST_F(List, ThePreviewShowsWhereTheKeyboardIsAndCopiesWhatItSelects)
{
    select({addThree()[0]});
    activate(&window());
    QMPreviewView& preview = window().previewView();
    preview.setFocus(Qt::TabFocusReason);
    // The preview has the focus but no selection, so there is nothing to copy. Shift and End then
    // select with the keyboard alone, from the cursor to the end of its line.
    EXPECT_FALSE(stateOf("edit.copy").enabled);
    QTest::keyClick(&preview, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(preview.textCursor().hasSelection());
    ASSERT_TRUE(run("edit.copy"));
    EXPECT_THAT(QApplication::clipboard()->text().toStdString(), HasSubstr("Adams"));
}

} // namespace
