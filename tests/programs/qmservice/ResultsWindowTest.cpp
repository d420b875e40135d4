#include "programs/qmservice/ResultsWindow.h"
#include "support/Mnemonics.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <gmock/gmock.h>

// Tab goes from the hits to the reference and round the buttons, and the keys of each work from there: a
// grid that kept Tab moved the selection from hit to hit instead.
TEST(ResultsWindow, TabReachesEveryControlAndLeavesTheHitsAsChosen)
{
    ResultsWindow window(
        3,
        [](int row) { return HitsModel::Row{"Smith", QString::number(2000 + row), "Cells", "Thesis.qmk"}; },
        [](int row) { return ResultsWindow::Description{QString("<p>Reference %1</p>").arg(row)}; },
        [](int, bool) { return false; }, [] {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_THAT(KeyboardFaults(window), testing::IsEmpty());

    auto* table = window.findChild<QAbstractItemView*>();
    ASSERT_TRUE(table);
    table->setFocus();
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_FALSE(table->hasFocus());
    EXPECT_EQ(window.chosenRow(), 1);
}

// The count of what was found takes the separators of thousands, as every count shown does: "9776" read so.
TEST(ResultsWindow, CountsTheHitsAsEveryCountIsShown)
{
    const ResultsWindow window(
        9776, [](int) { return HitsModel::Row{"Smith", "2000", "Cells", "Thesis.qmk"}; },
        [](int) { return ResultsWindow::Description(); }, [](int, bool) { return false; }, [] {});
    const auto* count = window.findChild<QLabel*>();
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text().toStdString(), "9,776 references were found.");
}

// The one hit of a find is taken by the keyboard as the hits of any list are: an arrow key selects it, and
// Return cites it. A plain grid moved its current cell nowhere, and the window could be left only by Cancel.
TEST(ResultsWindow, AnArrowKeyChoosesTheOnlyHitAndReturnCitesIt)
{
    ResultsWindow window(
        1, [](int) { return HitsModel::Row{"Okafor", "2019", "Song learning", "Thesis.qmk"}; },
        [](int) { return ResultsWindow::Description{"<p>Okafor</p>"}; }, [](int, bool) { return false; },
        [] {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* table = window.findChild<QAbstractItemView*>();
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->hasFocus());
    EXPECT_EQ(window.chosenRow(), std::nullopt);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(window.chosenRow(), 0);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

// A hit whose reference can't be had, as one whose library has closed since the find, says why in the pane
// where its reference would stand: the pane was left as blank as with no hit chosen. The next hit shows its
// reference again.
TEST(ResultsWindow, AReferenceThatFailsSaysWhyInItsPlace)
{
    ResultsWindow window(
        2, [](int) { return HitsModel::Row{"Smith", "2001", "Cells", "Thesis.qmk"}; },
        [](int row) {
            return row == 0 ? ResultsWindow::Description{.failure = "Error: Unable to format citation"}
                            : ResultsWindow::Description{"<p>Smith, J. Cells.</p>"};
        },
        [](int, bool) { return false; }, [] {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* table = window.findChild<QAbstractItemView*>();
    auto* details = window.findChild<QTextEdit*>();
    ASSERT_TRUE(table && details);
    for (const auto& [row, shown] :
         {std::pair{0, "Error: Unable to format citation"}, {1, "Smith, J. Cells."}}) {
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_EQ(details->toPlainText().toStdString(), shown) << row;
    }
}
