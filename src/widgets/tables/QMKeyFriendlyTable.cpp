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
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    fitRowsToFont();
    CommandTarget::of(this).handle(
        kEditSelectAll, [this] { selectAll(); }, [this] { return selectionMode() != SingleSelection; });
}

void QMKeyFriendlyTable::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home)
        scrollToTop();
    else if (event->key() == Qt::Key_End)
        scrollToBottom();
    else if (!QMTableSelectionBehavior::isCharacterKeyEvent(*event))
        QTableView::keyPressEvent(event);
    emit didHandleKeyDown(*event);
}

void QMKeyFriendlyTable::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowsToFont();
}

void QMKeyFriendlyTable::fitRowsToFont()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
}
