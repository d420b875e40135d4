/*
 * Sets up a read-only table of whole rows and sorts its key presses: some it handles itself, typed
 * characters it holds back, and the rest go to QTableView. Each press is then announced through
 * didHandleKeyDown, which is where a listener can add type-ahead. Row height follows the font, at
 * the start and whenever it changes.
 */
#include "widgets/tables/QMKeyFriendlyTable.h"

#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/tables/QMTableSelectionBehavior.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {

constexpr int kRowPadding = 6;

} // namespace

QMKeyFriendlyTable::QMKeyFriendlyTable(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(SelectRows);
    setTabKeyNavigation(false);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollMode(ScrollPerPixel);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    // The style's minimum could otherwise keep rows taller than fitRowsToFont asks for.
    verticalHeader()->setMinimumSectionSize(1);
    fitRowsToFont();
    // The selection mode is read at each query, so it may be set after construction.
    CommandTarget::of(this).handle(
        kEditSelectAll, [this] { selectAll(); }, [this] { return selectionMode() != SingleSelection; });
}

void QMKeyFriendlyTable::keyPressEvent(QKeyEvent* event)
{
    if (selectsCurrentRow(*event))
        selectCurrentRow();
    else if (event->key() == Qt::Key_Home)
        scrollToTop();
    else if (event->key() == Qt::Key_End)
        scrollToBottom();
    else if (!QMTableSelectionBehavior::isCharacterKeyEvent(*event))
        QTableView::keyPressEvent(event);
    // Sent last, so that a listener finds the selection and scroll position as the key left them.
    emit didHandleKeyDown(*event);
}

// With no row selected, the arrow keys select the row that has the keyboard, which the table doesn't mark,
// rather than the one past it: a list of one would offer none.
bool QMKeyFriendlyTable::selectsCurrentRow(const QKeyEvent& event) const
{
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    return arrow && event.modifiers() == Qt::NoModifier && model() && model()->rowCount(rootIndex()) > 0 &&
           !selectionModel()->hasSelection();
}

void QMKeyFriendlyTable::selectCurrentRow()
{
    const QModelIndex current = currentIndex();
    // A table that has had no current row yet starts at its first; selectsCurrentRow has made sure
    // that there is one.
    const QModelIndex row = current.isValid() ? current : model()->index(0, 0, rootIndex());
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(row);
}

void QMKeyFriendlyTable::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowsToFont();
}

void QMKeyFriendlyTable::fitRowsToFont()
{
    // A font 15 pixels high gives rows of 21.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
}
