#include "desktop/library/list/QMLibraryView.h"

#include "desktop/library/list/QMLibraryHeaderView.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/tables/PaintRows.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// clang-format off
const MenuTable kContextMenu = {
    "references.edit",
    "references.new",
    "references.recordSummary",
    "-",
    "edit.cut",
    "edit.copy",
    "edit.copyFormatted",
    "edit.paste",
    "-",
    "groups.addReferencesTo",
    "groups.removeReferences",
    "references.copyTo",
    "references.email",
    "-",
    "references.markAsRead",
    "references.markAsUnread",
    {"Ratin&g", {"references.rate0", "references.rate1", "references.rate2", "references.rate3",
                 "references.rate4", "references.rate5"}},
    "-",
    {"File &Attachments", {"references.attachFile", "references.openAttachment", "references.saveAttachmentAs"}},
    {"UR&L", {"references.openLink", "references.openUrlLink"}},
    "references.findFullText",
    "references.findUpdates",
    "-",
    "references.showAll",
    "references.showSelected",
    "references.hideSelected",
    "-",
    "references.restore",
    "references.delete",
};
// clang-format on

constexpr int kSidewaysStep = 40;
constexpr int kPlaceholderMargin = 24;

} // namespace

QMLibraryView::QMLibraryView() : m_header(new QMLibraryHeaderView(this))
{
    setAccessibleName(qLocalString("References"));
    setFrameShape(NoFrame);
    setAlternatingRowColors(true);
    setHorizontalHeader(m_header);
    m_header->setSortIndicatorShown(true);
    take(std::make_unique<ReferenceListModel>());
    setItemDelegate(&m_delegate);
    disconnect(m_header, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(m_header, &QHeaderView::sectionEntered, this, nullptr);
    disconnect(m_header, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);

    CommandTarget::of(this).handle(
        kEditSelectAll, [this] { isEverythingSelected() ? clearSelection() : selectAll(); },
        [this](CommandState& state) {
            state.enabled = m_model->rowCount() > 0;
            if (state.enabled && isEverythingSelected())
                state.title = qLocalString("Unselect &All");
        });
}

void QMLibraryView::showList(ReferenceListModel::RecordList records)
{
    take(std::make_unique<ReferenceListModel>(std::move(records), m_model->columns()));
}

// Rather than a reset of the one model, which would have Qt let go at once of each index of a scattered
// selection, the last model goes with its selection, which frees them a slice at a time.
void QMLibraryView::take(std::unique_ptr<ReferenceListModel> model)
{
    std::unique_ptr<ReferenceListModel> last = std::exchange(m_model, std::move(model));
    setModel(m_model.get());
    QItemSelectionModel* const plain = selectionModel();
    RowSelectionModel* const lastSelection =
        std::exchange(m_selection, new RowSelectionModel(m_model.get(), this));
    setSelectionModel(m_selection);
    delete plain;
    // A header that knew the selection would look at every selected row whenever it is drawn.
    m_header->setSelectionModel(new QItemSelectionModel(m_model.get(), m_model.get()));
    if (lastSelection)
        lastSelection->dispose(std::move(last));
}

void QMLibraryView::setPlaceholderText(const QString& text)
{
    m_placeholderText = text;
    viewport()->update();
}

const RowSelectionModel::RowRanges& QMLibraryView::selectedRanges() const
{
    return m_selection->selectedRowRanges();
}

int QMLibraryView::numberOfSelectedRows() const
{
    int count = 0;
    for (const RowRange& range : selectedRanges())
        count += range.last - range.first + 1;
    return count;
}

bool QMLibraryView::isSelected(int row) const
{
    return m_selection->isRowSelected(row);
}

int QMLibraryView::selectedRow() const
{
    if (isSelected(currentIndex().row()))
        return currentIndex().row();
    return selectedRanges().empty() ? -1 : selectedRanges().front().first;
}

void QMLibraryView::selectRows(std::vector<int> rows, std::optional<int> current)
{
    RowSelectionModel::RowRanges ranges;
    if (std::ranges::is_sorted(rows)) {
        // As many rows are found, in order: sorting a quarter of a million ranges took 10 ms.
        for (const int row : rows) {
            if (!ranges.empty() && row <= ranges.back().last + 1)
                ranges.back().last = std::max(ranges.back().last, row);
            else
                ranges.push_back({row, row});
        }
    } else {
        for (const int row : rows)
            ranges.push_back({row, row});
        ranges = RowSelectionModel::merged(std::move(ranges));
    }
    if (!ranges.empty()) {
        setAutoScroll(false);
        // The keyboard can't move on from a hidden column.
        const QModelIndex index =
            m_model->index(current.value_or(ranges.front().first), std::max(columnAt(0), 0));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        setAutoScroll(true);
    }
    m_selection->selectRows(ranges, QItemSelectionModel::ClearAndSelect);
}

// Qt asks at each move of a pressed mouse whether a selected cell may be dragged, and lists every selected
// cell to answer: 0.6 s with a million rows selected. A drag takes the selected rows' records
// (`dragRequested`), so Qt is told of one cell: the current one, which a press makes the one pressed, or the
// first selected.
QModelIndexList QMLibraryView::selectedIndexes() const
{
    if (const QModelIndex current = currentIndex(); current.isValid() && isSelected(current.row()))
        return {current};
    const auto& ranges = selectedRanges();
    if (ranges.empty())
        return {};
    return {m_model->index(ranges.front().first, std::max(columnAt(0), 0))};
}

void QMLibraryView::scrollRowToCenter(int row)
{
    executeDelayedItemsLayout();
    if (row >= 0 && !isRowVisible(row))
        scrollTo(m_model->index(row, std::max(columnAt(0), 0)), PositionAtCenter);
}

bool QMLibraryView::isRowVisible(int row) const
{
    const int top = rowViewportPosition(row);
    return top >= 0 && top + rowHeight(row) <= viewport()->height();
}

void QMLibraryView::readShownRows()
{
    if (!isVisible() || m_model->rowCount() == 0)
        return;
    executeDelayedItemsLayout();
    const int first = rowAt(0);
    if (first < 0)
        return;
    const int last = rowAt(viewport()->height() - 1);
    for (int row = first; row <= (last < 0 ? m_model->rowCount() - 1 : last); ++row)
        (void)m_model->row(row);
}

// Rows are selected whole, so the cell that happens to be current is no reason to scroll sideways.
void QMLibraryView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int sideways = horizontalScrollBar()->value();
    QMKeyFriendlyTable::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

void QMLibraryView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QMKeyFriendlyTable::selectionChanged(selected, deselected);
    emit selectionDidChange();
}

void QMLibraryView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* sideways = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit openRequested(); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: emit deleteRequested(); break;
    case Qt::Key_Left: sideways->setValue(sideways->value() - kSidewaysStep); break;
    case Qt::Key_Right: sideways->setValue(sideways->value() + kSidewaysStep); break;
    default: QMKeyFriendlyTable::keyPressEvent(event);
    }
}

void QMLibraryView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex cell = indexAt(point);
    m_clickWasUsed =
        event->button() == Qt::LeftButton && !event->modifiers() && cell.isValid() && m_clickHandler &&
        m_clickHandler(cell.row(), m_model->fieldOf(cell.column()), point.x() - visualRect(cell).left());
    if (!m_clickWasUsed)
        QMKeyFriendlyTable::mousePressEvent(event);
}

void QMLibraryView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_clickWasUsed)
        QMKeyFriendlyTable::mouseMoveEvent(event);
}

void QMLibraryView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!std::exchange(m_clickWasUsed, false))
        QMKeyFriendlyTable::mouseReleaseEvent(event);
}

void QMLibraryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A click on its read status leaves a row unselected, and it is the selection that would open.
    if (event->button() == Qt::LeftButton && isSelected(indexAt(event->position().toPoint()).row()))
        emit openRequested();
    else
        mousePressEvent(event);
}

void QMLibraryView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint position = event->globalPos();
    if (const int row = selectedRow();
        event->reason() == QContextMenuEvent::Keyboard && row >= 0 && isRowVisible(row))
        position = viewport()->mapToGlobal(QPoint(kSidewaysStep, rowViewportPosition(row) + rowHeight(row)));
    ShowContextMenu(this, kContextMenu, position);
}

void QMLibraryView::paintEvent(QPaintEvent* event)
{
    if (m_model->rowCount() > 0) {
        QStyleOptionViewItem row;
        initViewItemOption(&row);
        return PaintRows(*this, *m_selection, row, event->region());
    }
    QPainter painter(viewport());
    painter.setPen(palette().placeholderText().color());
    painter.drawText(viewport()->rect().adjusted(kPlaceholderMargin, 0, -kPlaceholderMargin, 0),
                     Qt::AlignCenter | Qt::TextWordWrap, m_placeholderText);
}
