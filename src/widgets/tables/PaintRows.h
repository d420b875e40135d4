#pragma once

#include <QRegion>
#include <QStyleOptionViewItem>

class QTableView;
class RowSelectionModel;

// Paints the cells of `table` in `region` as the table itself would, but for the selection, which it reads
// from `selection`'s ranges: the table looks for each cell among all the selection's pieces, which made a
// page of a scattered selection take as long as a hundred of one range. `row` is the options that the table
// gives its items (`QAbstractItemView::initViewItemOption`). Its rows are neither hidden nor spanned.
void PaintRows(QTableView& table, const RowSelectionModel& selection, const QStyleOptionViewItem& row,
               const QRegion& region);
