/*
 * A table of whole rows that turns keys and menu choices into signals and leaves the clipboard and
 * the data to whoever listens. The shortcuts and the context menu emit the same signals: cut and
 * delete need a selection and an editable table, copy just a selection, and paste an editable
 * table. Typed letters are gathered into a prefix and sent out in place of Qt's own search.
 */
#include "desktop/terms/QMCustomNSTableView.h"

#include "foundation/strings/LocalString.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>

namespace {

constexpr qint64 kTypingPause = 750; // In milliseconds.

} // namespace

QMCustomNSTableView::QMCustomNSTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    // Every row has the one height, so that the view never measures rows that don't show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The heading stands over its column's text, as every list's of the suite do.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
}

// The base class is not called, so the listener has to find the row. With "a" and then "b" 200 ms
// later the signal carries "a" and then "ab"; a "c" after a pause of 900 ms starts afresh as "c".
void QMCustomNSTableView::keyboardSearch(const QString& search)
{
    if (search == "\r")
        return;
    if (m_sinceLastKey.isValid() && m_sinceLastKey.elapsed() < kTypingPause)
        m_groupKeys += search;
    else
        m_groupKeys = search;
    // Restarted at each key, so the limit applies to the gap between two keys and not to the whole
    // word.
    m_sinceLastKey.start();
    emit keyDownNotification(m_groupKeys);
}

int QMCustomNSTableView::widthOfRows(int column, std::span<const int> rows)
{
    // Applies the style and font first, as the size hints depend on them.
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = 0;
    for (const int row : rows) {
        const QModelIndex index = model()->index(row, column);
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // Only the rows given are measured, so the cost grows with their number and not with the
    // table. The extra pixel is for the grid line, and no rows give 0 or 1. A model must be set.
    return showGrid() ? width + 1 : width;
}

void QMCustomNSTableView::keyPressEvent(QKeyEvent* event)
{
    // A key whose condition fails, such as Delete in a table that is not editable, goes on to the
    // base class.
    if (event == QKeySequence::Copy && hasSelection())
        emit copyNotification();
    else if (event == QKeySequence::Cut && hasSelection() && m_editable)
        emit cutNotification();
    else if (event == QKeySequence::Paste && m_editable)
        emit pasteNotification();
    else if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && hasSelection() &&
             m_editable)
        emit deleteNotification();
    else if (event == QKeySequence::SelectAll)
        toggleSelectAll();
    else
        QTableView::keyPressEvent(event);
}

void QMCustomNSTableView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = hasSelection();
    // The clipboard may give no data at all, so the pointer is tested before its text is asked
    // for.
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    menu.addAction(qLocalString("Cu&t"), this, &QMCustomNSTableView::cutNotification)
        ->setEnabled(selected && m_editable);
    menu.addAction(qLocalString("&Copy"), this, &QMCustomNSTableView::copyNotification)->setEnabled(selected);
    menu.addAction(qLocalString("&Paste"), this, &QMCustomNSTableView::pasteNotification)
        ->setEnabled(m_editable && clipboard && clipboard->hasText());
    menu.addAction(qLocalString("&Delete"), this, &QMCustomNSTableView::deleteNotification)
        ->setEnabled(selected && m_editable);
    menu.addSeparator();
    // The same test as in toggleSelectAll, so the menu names what the command will do. Without the
    // check for rows, an empty table would count as fully selected, as 0 equals 0.
    const bool all =
        model() && model()->rowCount() > 0 && selectionModel()->selectedRows().size() == model()->rowCount();
    menu.addAction(qLocalString(all ? "Unselect &All" : "Select &All"), this,
                   &QMCustomNSTableView::toggleSelectAll);
    menu.exec(event->globalPos());
}

bool QMCustomNSTableView::hasSelection() const
{
    // There is no selection model until a model is set.
    return selectionModel() && selectionModel()->hasSelection();
}

// A partial selection is completed first: with 3 of 10 rows selected all 10 become selected, and
// the next call clears them.
void QMCustomNSTableView::toggleSelectAll()
{
    if (model() && model()->rowCount() > 0 && selectionModel()->selectedRows().size() == model()->rowCount())
        clearSelection();
    else
        selectAll();
}
