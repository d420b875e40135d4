/*
 * Paints the rows of a table view that a region touches. Each dirty rectangle is cut to the part
 * that holds cells and turned into a span of rows and of visual columns; each visible cell in it
 * is then drawn by the style and its delegate, and paintGrid adds the lines last. Selection is
 * looked up by row, once for all its cells. Cells and grid share one geometry: a cell leaves free
 * the pixel that its line takes.
 */
#include "widgets/tables/PaintRows.h"

#include "widgets/tables/RowSelectionModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <algorithm>

namespace {

// The lines between the cells of the rows `top` to `bottom` and the columns `left` to `right` (visual
// indexes), where they cross `area`, as the table draws them.
void paintGrid(QPainter& painter, const QTableView& table, const QStyleOptionViewItem& row, const QRect& area,
               int top, int bottom, int left, int right)
{
    const QHeaderView& columns = *table.horizontalHeader();
    const QColor colour = QColor::fromRgba(
        static_cast<QRgb>(table.style()->styleHint(QStyle::SH_Table_GridLineColor, &row, &table)));
    painter.save();
    painter.setPen(QPen(colour, 1, table.gridStyle()));
    for (int index = top; index <= bottom; ++index) {
        // The last pixel of the row: one at 40 with a height of 20 has its line at 59.
        const int y = table.rowViewportPosition(index) + table.rowHeight(index) - 1;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    for (int visual = left; visual <= right; ++visual) {
        const int column = columns.logicalIndex(visual);
        if (columns.isSectionHidden(column))
            continue;
        // Right to left, a column's line lies on its left edge instead of its right.
        const int x = table.columnViewportPosition(column) +
                      (table.isRightToLeft() ? 0 : table.columnWidth(column) - 1);
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    const bool leftAndTop =
        table.style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &row, &table);
    // A visible header borders the first row itself, so the extra line is drawn only where it is
    // hidden; the same holds for the left side below.
    if (leftAndTop && columns.isHidden()) {
        const int y = table.rowViewportPosition(top);
        painter.drawLine(area.left(), y, area.right(), y);
    }
    if (leftAndTop && table.verticalHeader()->isHidden()) {
        const int x = table.columnViewportPosition(columns.logicalIndex(left));
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    painter.restore();
}

} // namespace

void PaintRows(QTableView& table, const RowSelectionModel& selection, const QStyleOptionViewItem& row,
               const QRegion& region)
{
    const QAbstractItemModel& model = *table.model();
    const int lastRow = model.rowCount() - 1;
    if (lastRow < 0)
        return;
    // Qt lets a widget be painted only during its paint event, so this must be called from the
    // viewport's.
    QPainter painter(table.viewport());
    const QHeaderView& columns = *table.horizontalHeader();
    // In viewport coordinates: columns 500 long in all, scrolled by 100, end at 400. Right to
    // left, the same width is measured from the viewport's right edge, so in one 600 wide the
    // cells begin at 200.
    const QRect cells(0, 0, columns.length() - columns.offset(),
                      table.rowViewportPosition(lastRow) + table.rowHeight(lastRow));
    const bool hasFocus = table.hasFocus() || table.viewport()->hasFocus();
    const int grid = table.showGrid() ? 1 : 0;
    const int width = table.viewport()->width();
    for (const QRect& dirty : region) {
        const QRect area =
            dirty &
            (table.isRightToLeft() ? QRect(width - cells.width(), 0, cells.width(), cells.height()) : cells);
        if (area.isEmpty())
            continue;
        // Right to left, the left edge has the higher visual index, so the two are put in order.
        const auto [left, right] =
            std::minmax({columns.visualIndexAt(area.left()), columns.visualIndexAt(area.right())});
        const int top = table.rowAt(area.top()), bottom = table.rowAt(area.bottom());
        // rowAt gives -1 where there is no row, and then nothing is drawn. Counting up from top to
        // bottom relies on the rows standing in the model's order; columns may have been moved,
        // and go through logicalIndex.
        for (int index = top; index >= 0 && index <= bottom; ++index) {
            QStyleOptionViewItem cell = row;
            cell.features.setFlag(QStyleOptionViewItem::Alternate,
                                  table.alternatingRowColors() && index % 2 == 1);
            cell.state.setFlag(QStyle::State_Selected, selection.isRowSelected(index));
            for (int visual = std::max(left, 0); visual <= right; ++visual) {
                const int column = columns.logicalIndex(visual);
                if (columns.isSectionHidden(column))
                    continue;
                const QModelIndex item = model.index(index, column);
                QStyleOptionViewItem shown = cell;
                // With a grid, a column 100 wide gives a cell of 99. Right to left it also starts
                // one pixel further on, past the line at its left.
                shown.rect = {table.columnViewportPosition(column) + (grid && table.isRightToLeft() ? 1 : 0),
                              table.rowViewportPosition(index), table.columnWidth(column) - grid,
                              table.rowHeight(index) - grid};
                shown.state.setFlag(QStyle::State_HasFocus, hasFocus && item == table.currentIndex());
                // An item can only take the enabled state away: in a disabled table its own flags
                // aren't asked.
                if (shown.state & QStyle::State_Enabled) {
                    const bool enabled = model.flags(item) & Qt::ItemIsEnabled;
                    shown.state.setFlag(QStyle::State_Enabled, enabled);
                    shown.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
                }
                // The row's panel goes first, since the delegate paints the item over it.
                table.style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &shown, &painter, &table);
                table.itemDelegateForIndex(item)->paint(&painter, shown, item);
            }
        }
        if (grid && top >= 0)
            paintGrid(painter, table, row, area, top, bottom < 0 ? lastRow : bottom, std::max(left, 0),
                      right);
    }
}
