/*
 * Drives the table widgets with simulated keys and clicks and compares the rows, the current cell,
 * the clipboard and the selection with what is expected. The EditableTable tests share a fixture
 * of three rows, built anew for each test, and read the whole model back as one string. The
 * RowSelectionModel tests take Qt's own selection model as the measure, or count what the view and
 * the change signals report. They use thousands of separate ranges because that model may hand Qt
 * less than it holds itself.
 */
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/tables/ManagerSelectAll.h"
#include "widgets/tables/QMEditableTable.h"
#include "widgets/tables/QMKeyFriendlyTable.h"
#include "widgets/tables/QMTableSelectionBehavior.h"
#include "widgets/tables/RowSelectionModel.h"

#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <set>

namespace {

TEST(KeyFriendlyTable, HomeAndEndScrollWithoutSelecting)
{
    QStandardItemModel model(200, 1);
    QMKeyFriendlyTable table;
    table.setModel(&model);
    table.show();
    QTest::keyClick(&table, Qt::Key_End);
    // rowAt(0) is the row at the top edge of the viewport, so it shows how far the view has
    // scrolled whatever the current row is.
    EXPECT_GT(table.rowAt(0), 100);
    QTest::keyClick(&table, Qt::Key_Home);
    EXPECT_EQ(table.rowAt(0), 0);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
}

TEST(ManagerSelectAll, TogglesWhenThereAreRowsAndIsOffInAnEmptyList)
{
    QStringListModel model;
    ManagerSelectAll table;
    table.setModel(&model);
    // Asks the router anew at each call, with the table as the target, so that each check sees the
    // state after the latest change to the model or the selection.
    const auto state = [&table] { return CommandRouter::shared().state(kEditSelectAll.id, &table); };
    EXPECT_FALSE(state().enabled);
    EXPECT_EQ(state().title, "");

    model.setStringList({"Apple", "Banana"});
    EXPECT_TRUE(state().enabled);
    EXPECT_EQ(state().title, "");
    CommandRouter::shared().run(kEditSelectAll.id, &table);
    EXPECT_EQ(state().title, "Unselect &All");
}

TEST(KeyFriendlyTable, TypeAheadCollectsKeysUntilAPause)
{
    QStringListModel model({"Apple", "Banana", "Berry", "Cherry"});
    QMKeyFriendlyTable table;
    table.setModel(&model);
    QMTableSelectionBehavior typeAhead;
    const struct {
        // "b" finds Banana; "E" comes 400 ms later and makes "be", which finds Berry whatever the
        // case; "z" makes "bez", which matches nothing and leaves the row alone. "c" comes 600 ms
        // after that and starts a new search, finding Cherry. Had it been added to "bez", the row
        // would have stayed at 2.
        const char* key;
        int time, row;
    } steps[] = {{"b", 1000, 1}, {"E", 1400, 2}, {"z", 1500, 2}, {"c", 2100, 3}};
    for (const auto& [key, time, row] : steps) {
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, key);
        // The pause is measured by the events' timestamps, so the test sets them itself and need
        // not wait.
        event.setTimestamp(time);
        typeAhead.selectRowIn(table, event, 0);
        EXPECT_EQ(table.currentIndex().row(), row) << key;
    }
}

// A table of three rows and two columns, which rows() writes as "aA bB cC": the cells of a row run
// together, with a space between rows.
struct EditableTable : testing::Test {
    EditableTable()
    {
        for (const QString name : {"a", "b", "c"})
            model.appendRow({new QStandardItem(name), new QStandardItem(name.toUpper())});
        table.setModel(&model);
        table.show();
    }

    std::string rows() const
    {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row, 0).data().toString() + model.index(row, 1).data().toString();
        return rows.join(' ').toStdString();
    }

    // The widget open on the current cell, or null when none is. It has to be fetched again after
    // each move, since another cell has another editor.
    QWidget* editor() const { return table.indexWidget(table.currentIndex()); }

    QStandardItemModel model;
    QMEditableTable table{"Templates"};
};

TEST_F(EditableTable, CutsClearsAndPastesRows)
{
    // Row 2 is selected before row 0, yet the clipboard text below has "a" first: rows are copied
    // in the table's order, not in the order they were selected.
    table.selectRow(2);
    table.selectionModel()->select(model.index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The type set here travels with the rows that are cut, and comes back as the "from" argument
    // when they are pasted into a table of another type.
    table.setReferenceType(17, {});
    table.cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tA\nc\tC\n");
    // The rows were cut from a table named "Templates", and one with another name does not take
    // them.
    EXPECT_FALSE(QMEditableTable("Other").shouldHandlePaste());
    // The cut left only "bB", and the two rows go in above it.
    table.pasteAsPlainText();
    EXPECT_EQ(rows(), "aA cC bB");

    // Appends the type the rows came from. After pasting, "aA" reads "aA17": the second column was
    // converted and the first was left as it was.
    table.setReferenceType(6, [](const QString& text, int from) { return text + QString::number(from); });
    // Row 1 is "cC", and it is gone afterwards: rows pasted over a selected row replace it.
    table.selectRow(1);
    table.pasteAsPlainText();
    EXPECT_EQ(rows(), "aA aA17 cC17 bB");
    table.selectRow(0);
    // Clearing empties the cells but keeps the row, hence the space that begins the string below.
    table.clearSelectedRows();
    EXPECT_EQ(rows(), " aA17 cC17 bB");

    // The paste key is pressed in an open cell editor, but the clipboard holds rows, so they are
    // pasted as rows. They take the place of the cleared row 0 and do not land as text in the
    // cell.
    table.editCell(0, 1);
    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rows(), "aA17 cC17 aA17 cC17 bB");
}

TEST_F(EditableTable, AClickEditsAndReturnWalksDownAndWraps)
{
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(model.index(2, 1)).center());
    ASSERT_TRUE(editor());
    // The editor opens with its text selected, so typing replaces "C" and leaves "cx", not "cCx".
    QTest::keyClicks(editor(), "x");
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(rows(), "aA bB cx");
    // Return in the last row goes on to the first cell of the first row, not to the column that
    // was clicked, and opens an editor there.
    EXPECT_EQ(table.currentIndex(), model.index(0, 0));
    EXPECT_TRUE(editor());
}

// Tab goes on from the cell being edited to the next one, and from the grid to what follows it, which the
// arrows leave the cells to.
TEST_F(EditableTable, TabGoesFromCellToCellWhileEditingAndElseOutOfTheGrid)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    table.setParent(&window);
    layout->addWidget(&table);
    auto* after = new QLineEdit;
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    // Keyboard focus is given only within an active window, and the check of focusWidget() below
    // depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    table.editCell(0, 0);
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(table.currentIndex(), model.index(0, 1));
    ASSERT_TRUE(editor());
    // Escape closes the editor but leaves the cell current, so Down moves from (0, 1) to (1, 1).
    // Tab, with no editor open, then leaves the table.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.currentIndex(), model.index(1, 1));
    QTest::keyClick(&table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    // A widget deletes its children when it is destroyed, and this window goes at the end of the
    // test. The table is a member of the fixture, so it has to be taken out of the window first.
    table.setParent(nullptr); // The fixture's.
}

// Whatever the command, the rows end up selected as by Qt's own selection, and every row that changes is
// among those told.
TEST(RowSelectionModel, SelectsAsQtWouldAndTellsEveryChangedRow)
{
    using Flags = QItemSelectionModel::SelectionFlags;
    constexpr int kRows = 2000;
    QStandardItemModel model(kRows, 3);
    QItemSelectionModel qt(&model);
    RowSelectionModel rows(&model);
    std::set<int> told;
    // Gathers rows from both halves of the signal, since a row that changes may have been selected
    // or deselected.
    QObject::connect(&rows, &QItemSelectionModel::selectionChanged,
                     [&](const QItemSelection& selected, const QItemSelection& deselected) {
                         for (const QItemSelection* change : {&selected, &deselected})
                             for (const QItemSelectionRange& range : *change)
                                 for (int row = range.top(); row <= range.bottom(); ++row)
                                     told.insert(row);
                     });
    const auto rowsOf = [&](std::initializer_list<std::pair<int, int>> spans) {
        QItemSelection selection;
        for (const auto& [first, last] : spans)
            selection.append({model.index(first, 0), model.index(last, 2)});
        return selection;
    };
    // Every third row, from 0 to 1998: 667 ranges, none touching another.
    QItemSelection scattered;
    for (int row = 0; row < kRows; row += 3)
        scattered.append({model.index(row, 0), model.index(row, 2)});
    const Flags kRowsOnly = QItemSelectionModel::Rows;
    // The steps run in order on one selection, each starting from what the last one left.
    // SelectCurrent replaces the current range and keeps the ones settled before it: the drag to
    // 1520 and back up to 1490 leaves 1490 to 1500. The Ctrl+click settles that range, so the
    // Shift+click adds 7 to 20 beside it.
    const struct {
        const char* what;
        QItemSelection selection;
        Flags command;
    } steps[] = {
        {"scattered", scattered, QItemSelectionModel::ClearAndSelect},
        {"all, by one cell of each end",
         {{model.index(0, 1), model.index(kRows - 1, 1)}},
         QItemSelectionModel::ClearAndSelect | kRowsOnly},
        {"none", {}, QItemSelectionModel::Clear},
        {"scattered again", scattered, QItemSelectionModel::Select},
        {"toggled", rowsOf({{5, 40}, {100, 100}}), QItemSelectionModel::Toggle},
        {"deselected", rowsOf({{30, 1200}}), QItemSelectionModel::Deselect},
        {"a click", rowsOf({{1500, 1500}}), QItemSelectionModel::ClearAndSelect},
        {"a drag down", rowsOf({{1500, 1520}}), QItemSelectionModel::SelectCurrent},
        {"and back up", rowsOf({{1490, 1500}}), QItemSelectionModel::SelectCurrent},
        {"a Ctrl+click", rowsOf({{7, 7}}), QItemSelectionModel::Toggle},
        {"a Shift+click from it", rowsOf({{7, 20}}), QItemSelectionModel::SelectCurrent},
        {"a Ctrl+drag", rowsOf({{1495, 1600}}), QItemSelectionModel::Toggle | QItemSelectionModel::Current},
        {"a drag that clears", rowsOf({{3, 9}}),
         QItemSelectionModel::Clear | QItemSelectionModel::SelectCurrent},
        {"everything", rowsOf({{0, kRows - 1}}), QItemSelectionModel::ClearAndSelect},
    };
    for (const auto& [what, selection, command] : steps) {
        // Taken from Qt's model before the step, so that the rows which change are worked out
        // without the model under test.
        std::set<int> before;
        for (int row = 0; row < kRows; ++row)
            if (qt.isRowSelected(row))
                before.insert(row);
        told.clear();
        // Qt's model needs the Rows flag to widen a selection to whole rows. The other gets the
        // step's command as it stands.
        qt.select(selection, command | kRowsOnly);
        rows.select(selection, command);
        std::set<int> expected, selected;
        for (int row = 0; row < kRows; ++row) {
            if (qt.isRowSelected(row))
                expected.insert(row);
            if (rows.isRowSelected(row))
                selected.insert(row);
            // Checks one direction only: a changed row must be reported, while reporting an
            // unchanged one is allowed.
            if (qt.isRowSelected(row) != before.contains(row))
                EXPECT_TRUE(told.contains(row)) << what << ", row " << row;
        }
        EXPECT_EQ(selected, expected) << what;
        // The ranges include both ends. Spread out into rows, they must agree with what
        // isRowSelected answers row by row.
        std::set<int> ranges;
        for (const auto& [first, last] : rows.selectedRowRanges())
            for (int row = first; row <= last; ++row)
                ranges.insert(row);
        EXPECT_EQ(ranges, expected) << what;
    }
}

// A reset lets go of a scattered selection, and what is selected after it is the new rows'.
TEST(RowSelectionModel, ASelectionEndsWithTheModelsResetAndStartsAfreshAfterIt)
{
    QStringListModel model(QStringList(100, "row"));
    RowSelectionModel rows(&model);
    QItemSelection scattered;
    for (int row = 0; row < 100; row += 2)
        scattered.append({model.index(row), model.index(row)});
    rows.select(scattered, QItemSelectionModel::ClearAndSelect);
    // Every other row of 100 gives 50 ranges of one row each.
    ASSERT_EQ(rows.selectedRowRanges().size(), 50u);

    // Setting a new list resets the model, and only 10 rows remain, so a range kept from before
    // could point past the end.
    model.setStringList(QStringList(10, "row"));
    EXPECT_FALSE(rows.hasSelection());
    EXPECT_TRUE(rows.selection().isEmpty());
    EXPECT_TRUE(rows.selectedRowRanges().empty());
    rows.select(QItemSelection(model.index(3), model.index(4)), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(rows.selectedRowRanges(), (RowSelectionModel::RowRanges{{3, 4}}));
    EXPECT_EQ(rows.selectedRows().size(), 2);
}

// Qt holds of a scattered selection what its view goes by: the range of a row pressed, so that a click on a
// selected row selects it alone, a Ctrl+click deselects it and a press moved drags them all; and the whole of
// it as the rows change places, which it moves it with.
TEST(RowSelectionModel, QtHasOfAScatteredSelectionWhatItsViewPressesOnAndAllAsRowsMove)
{
    constexpr int kRows = 20'000;
    QStandardItemModel model(kRows, 2);
    // The numbers are padded to five digits because the model sorts them as text: "00009" comes
    // before "00010", while "9" would come after "10".
    for (int row = 0; row < kRows; ++row)
        model.setItem(row, 0, new QStandardItem(QString("%1").arg(row, 5, 10, QChar('0'))));
    // Counts the drags instead of starting them, as a real one would run its own event loop until
    // a drop.
    struct Table : QTableView {
        int drags = 0;
        void startDrag(Qt::DropActions) override { ++drags; }
    } table;
    table.setModel(&model);
    auto* rows = new RowSelectionModel(&model, &table);
    table.setSelectionModel(rows);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setDragEnabled(true);
    table.resize(400, 400);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    RowSelectionModel::RowRanges everyOther;
    for (int row = 0; row < kRows; row += 2)
        everyOther.push_back({row, row});
    const auto at = [&](int row) { return table.visualRect(model.index(row, 0)).center(); };
    const auto selected = [&] {
        std::set<int> selected;
        for (const auto& [first, last] : rows->selectedRowRanges())
            for (int row = first; row <= last; ++row)
                selected.insert(row);
        return selected;
    };

    rows->selectRows(everyOther, QItemSelectionModel::ClearAndSelect);
    // Of the 10,000 ranges just selected, Qt's own selection holds at most three;
    // selectedRowRanges() has them all.
    EXPECT_LT(rows->selection().size(), 4);
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, at(4));
    // Qt's view starts a drag only when the pointer has gone far enough from where it was pressed.
    // The first short move puts the view into its dragging state, and the second, 40 pixels away,
    // starts the drag.
    for (const int step : {4, 40})
        QTest::mouseMove(table.viewport(), at(4) + QPoint(0, step));
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at(4) + QPoint(0, 40));
    EXPECT_EQ(table.drags, 1);
    EXPECT_EQ(rows->selectedRowRanges(), everyOther) << "after a drag";

    const struct {
        const char* what;
        int row;
        Qt::KeyboardModifiers modifiers;
        std::function<bool(int)> selects;
    } clicks[] = {
        {"a click on a selected row", 6, {}, [](int row) { return row == 6; }},
        {"a click on another", 7, {}, [](int row) { return row == 7; }},
        {"a Ctrl+click on a selected row", 8, Qt::ControlModifier,
         [](int row) { return row % 2 == 0 && row != 8; }},
        {"a Ctrl+click on another", 9, Qt::ControlModifier, [](int row) { return row % 2 == 0 || row == 9; }},
    };
    for (const auto& [what, row, modifiers, selects] : clicks) {
        // Each click starts from the same selection, so the cases don't depend on their order. The
        // Ctrl+click on row 8, for one, must leave the 9,999 other even rows.
        rows->selectRows(everyOther, QItemSelectionModel::ClearAndSelect);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers, at(row));
        std::set<int> expected;
        for (int each = 0; each < kRows; ++each)
            if (selects(each))
                expected.insert(each);
        EXPECT_EQ(selected(), expected) << what;
    }

    rows->selectRows(everyOther, QItemSelectionModel::ClearAndSelect);
    // Sorting downwards moves the row with text t to 19,999 - t, so "00004" goes from row 4 to row
    // 19,995. The selection has to follow the items: the selected rows are now odd while their
    // texts are still even.
    model.sort(0, Qt::DescendingOrder);
    std::set<QString> texts;
    for (const int row : selected())
        texts.insert(model.item(row)->text());
    // The count comes first because the check after it would also pass for an empty set.
    ASSERT_EQ(texts.size(), std::size_t(kRows / 2));
    EXPECT_TRUE(std::ranges::all_of(texts, [](const QString& text) { return text.toInt() % 2 == 0; }));
    std::set<int> qtHas;
    for (const QModelIndex& index : rows->selectedRows())
        qtHas.insert(index.row());
    EXPECT_EQ(qtHas, selected());
}

// What Qt is yet to have goes too, and the view is told of each row that it held: by clear(), and by Qt's
// own clearSelection, as a view's, of a selection made from none.
TEST(RowSelectionModel, ClearingASelectionThatQtIsYetToHaveTellsItsRows)
{
    constexpr int kRows = 20'000;
    QStandardItemModel model(kRows, 1);
    RowSelectionModel::RowRanges everyOther;
    for (int row = 0; row < kRows; row += 2)
        everyOther.push_back({row, row});
    const struct {
        const char* what;
        void (*clear)(RowSelectionModel&);
    } cases[] = {
        {"clear", [](RowSelectionModel& rows) { rows.clear(); }},
        {"clearSelection", [](RowSelectionModel& rows) { rows.clearSelection(); }},
    };
    for (const auto& [what, clear] : cases) {
        RowSelectionModel rows(&model);
        rows.selectRows(everyOther, QItemSelectionModel::ClearAndSelect);
        QItemSelection deselected;
        // Connected after the rows are selected, so only what the clearing reports is gathered.
        QObject::connect(&rows, &QItemSelectionModel::selectionChanged,
                         [&](const QItemSelection&, const QItemSelection& gone) { deselected.append(gone); });

        clear(rows);
        EXPECT_TRUE(rows.selectedRowRanges().empty()) << what;
        EXPECT_FALSE(rows.hasSelection()) << what;
        EXPECT_TRUE(deselected.contains(model.index(0, 0))) << what;
        // Rows 0 and 19,998 are the first and last that were selected, so the report must reach
        // both ends.
        EXPECT_TRUE(deselected.contains(model.index(kRows - 2, 0))) << what;
        // Runs whatever was queued for the event loop, which must not bring the cleared selection
        // back.
        QCoreApplication::processEvents();
        EXPECT_FALSE(rows.hasSelection()) << what;
    }
}

} // namespace
