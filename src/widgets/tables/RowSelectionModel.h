#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

// The selection of a list whose rows are selected whole: every range it is given selects whole rows. It works
// out a change from the rows' ranges, in time that follows their number, where Qt compares each range of the
// selection before with each of the one after, and Select All after a scattered selection of a million rows
// took minutes. A change of many ranges is told as the rows from its first to its last, which is what a view
// repaints, and the ranges that it let go of are freed a slice at a time while the window is served.
// Qt's own copy of a selection, which costs it a few microseconds a range, holds only a few of many ranges:
// the current row's, or the first, so that Qt's clearSelection asks here, and that of each row that the
// view's mouse presses on, whose selection tells Qt's view a click from the start of a drag of them all. A
// view that paints the rows from here and drags what this holds needs no more. Qt has all of them where the
// model's rows move, which it moves them with, and where assistive tools may ask it.
class RowSelectionModel : public QItemSelectionModel {
public:
    struct RowRange {
        int first, last;
        bool operator==(const RowRange&) const = default;
    };
    // In ascending order, and none touches the next.
    using RowRanges = std::vector<RowRange>;

    // `view`, its parent, is the one that shows it, whose presses Qt's copy follows.
    explicit RowSelectionModel(QAbstractItemModel* model, QAbstractItemView* view = nullptr);

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override;
    // The same for ranges in ascending order, none touching the next, without making Qt's of them first.
    void selectRows(const RowRanges& ranges, SelectionFlags command);
    void clear() override;
    void reset() override;

    const RowRanges& selectedRowRanges() const;
    // As Qt's, in time that follows the logarithm of the ranges' number rather than their number.
    bool isRowSelected(int row) const;

    // For a view that has taken another model: frees the selection a slice at a time while the window is
    // served, and then itself and `model`, this one's. A reset of the model would have Qt visit each index
    // that a scattered selection holds at once.
    void dispose(std::unique_ptr<QAbstractItemModel> model);

    // Sorts and joins ranges that overlap or touch.
    static RowRanges merged(RowRanges ranges);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QItemSelection selectionOf(const RowRanges& ranges) const;
    // Gives Qt the whole selection, where it holds only part of it.
    void handOver();
    // Where Qt holds part of the selection: the range of `row` too, if that is selected.
    void showQt(int row);
    void giveQt(const RowRanges& ranges);
    // Before the model's reset.
    void letGo();
    void forget();
    void freeSome();

    mutable std::optional<RowRanges> m_rows;
    // What a change that goes on from the last one (`Current`, as a drag's) starts from, as Qt's would: the
    // selection before the last change that didn't go on. Rows that move or go let go of it.
    std::optional<RowRanges> m_anchor;
    bool m_changing = false;
    // What was given to Qt last, which shares its indexes; once Qt has let go of them, freeing them here
    // takes them out of the model's table of persistent indexes.
    QItemSelection m_given;
    std::vector<QItemSelection> m_released;
    QTimer m_freeing;
    // What Qt holds of the selection, where that is only part of it.
    std::optional<RowRanges> m_shown;
    QAbstractItemView* m_view;
    // Last, so that it goes first: its indexes are let go of at once then.
    std::unique_ptr<QAbstractItemModel> m_disposed;
};
