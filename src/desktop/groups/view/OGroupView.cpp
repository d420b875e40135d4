#include "desktop/groups/view/OGroupView.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/sets/CUserGroupSet.h"
#include "desktop/groups/view/OGroupCell.h"
#include "desktop/groups/view/OGroupGrid.h"
#include "desktop/shell/clipboard/ClipSource.h"
#include "foundation/failure/StatusError.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>

using Effect = GroupDragAndDrop::Effect;

OGroupView::OGroupView(CGroupController& controller, QWidget* parent)
    : QTreeView(parent),
      m_controller(controller),
      m_grid(*new OGroupGrid(controller)),
      m_cell(*new OGroupCell(this)),
      m_dragAndDrop(controller)
{
    // Before the rows: with them, it would lay them all out at once, and each set opened below would lay
    // them out again, measuring every row, where a view that is still to be shown does that once.
    setVerticalScrollMode(ScrollPerPixel);
    setModel(&m_grid);
    setItemDelegate(&m_cell);
    setHeaderHidden(true);
    setIndentation(0);
    setFrameShape(NoFrame);
    setExpandsOnDoubleClick(false);
    setEditTriggers(DoubleClicked | EditKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAttribute(Qt::WA_Hover);

    connect(&controller, &CGroupController::rowsChanged, this, &OGroupView::showRows);
    connect(&controller, &CGroupController::appearanceChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&controller, &CGroupController::currentChanged, this, &OGroupView::showCurrent);
    connect(&controller, &CGroupController::nameEditRequested, this, &OGroupView::editName);
    connect(&controller, &CGroupController::commitPendingEdit, this, &OGroupView::commitEdit);
    for (const auto signal : {&QTreeView::expanded, &QTreeView::collapsed}) {
        connect(this, signal, &controller, [this](const QModelIndex& index) {
            if (!m_followsController)
                RunReportingFailures(
                    [&] { m_controller.setCollapsed(m_grid.rowAt(index).setId, !isExpanded(index)); });
        });
    }
    controller.setFocusProbe([view = QPointer(this)] {
        const QWidget* focused = view ? CommandRouter::shared().focusOf(*view->window()) : nullptr;
        return focused && view->isAncestorOf(focused);
    });

    // Here Delete means the group, not the references that are selected in the list.
    const auto& deletion = [this]() -> const Command& {
        return m_controller.focusGroup().kind == GroupKind::GroupSet ? kDeleteGroupSet : kDeleteGroup;
    };
    CommandTarget::of(this).handle(
        kEditDelete, [this, deletion] { CommandRouter::shared().run(deletion().id, this); },
        [this, deletion] { return CommandRouter::shared().state(deletion().id, this).enabled; });

    showRows();
    showCurrent();
}

// As QTreeView::sizeHintForColumn, but without laying the rows out first, which the pane's width needn't wait
// for: the view lays them out once, as it shows them, where a row that comes meanwhile would have it lay them
// out twice. A change of a count measures the counts alone, a third of the work with many groups: their
// names are read and measured again only when the rows change.
int OGroupView::widthOfRows() const
{
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<QModelIndex> shown;
    for (int top = 0; top < m_grid.rowCount(); ++top) {
        const QModelIndex heading = m_grid.index(top, 0);
        shown.push_back(heading);
        for (int row = 0; isExpanded(heading) && row < m_grid.rowCount(heading); ++row)
            shown.push_back(m_grid.index(row, 0, heading));
    }
    if (!m_names || m_names->font != option.font || m_names->widths.size() != shown.size()) {
        m_names = Names{option.font, {}};
        m_names->widths.reserve(shown.size());
        for (const QModelIndex& index : shown)
            m_names->widths.push_back(m_cell.widthOfName(option, index));
    }
    int width = -1;
    for (std::size_t row = 0; row < shown.size(); ++row)
        width = std::max(width, m_names->widths[row] + m_cell.widthOfCount(option, shown[row]));
    return width;
}

void OGroupView::forgetNames()
{
    m_names.reset();
}

// Following the controller

void OGroupView::showRows()
{
    const QScopedValueRollback following(m_followsController, true);
    for (int row = 0; row < m_grid.rowCount(); ++row) {
        const QModelIndex index = m_grid.index(row, 0);
        if (index.data(OGroupGrid::IsHeadingRole).toBool())
            setExpanded(index, !m_controller.sets().isCollapsed(m_grid.rowAt(index).setId));
    }
    viewport()->update();
}

void OGroupView::showCurrent()
{
    const QScopedValueRollback following(m_followsController, true);
    const QModelIndex index = m_grid.indexOf(m_controller.currentGroup());
    selectionModel()->setCurrentIndex(index, m_controller.isCurrentShown()
                                                 ? QItemSelectionModel::ClearAndSelect
                                                 : QItemSelectionModel::Clear);
}

void OGroupView::editName(const GroupInfo& row)
{
    const QModelIndex index = m_grid.indexOf(row);
    scrollTo(index);
    setFocus();
    edit(index);
}

void OGroupView::commitEdit()
{
    if (const QPointer editor = state() == EditingState ? indexWidget(currentIndex()) : nullptr) {
        commitData(editor);
        if (editor)
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Tab ends the editing, and doesn't go on to the next name.
void OGroupView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    scrollTo(currentIndex()); // The new name may have moved the row.
}

// Choosing a row

void OGroupView::click(const QModelIndex& index)
{
    RunReportingFailures([&] { m_controller.selection().Click(m_grid.rowAt(index)); });
    showCurrent();
}

void OGroupView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (m_followsController)
        return;
    // The selection reports a row that does something, as Configure Sync..., too: the keyboard passes over
    // it, and Return or Space runs it.
    if (!selected.isEmpty() && m_grid.rowAt(selected.first().topLeft()).kind != GroupKind::Action)
        return click(selected.first().topLeft());
    // The keyboard is on a row that can't be selected.
    const QScopedValueRollback following(m_followsController, true);
    if (m_controller.isCurrentShown())
        selectionModel()->select(m_grid.indexOf(m_controller.currentGroup()),
                                 QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
}

bool OGroupView::toggleDisclosure(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    if (!index.data(OGroupGrid::IsHeadingRole).toBool() ||
        point.x() >= OGroupCell::computeRects(visualRect(index), font(), index).label.left())
        return false;
    setExpanded(index, !isExpanded(index));
    return true;
}

// Only the left button selects, so that a context menu can be opened on a group without leaving the current
// one.
void OGroupView::mousePressEvent(QMouseEvent* event)
{
    m_pressedRow.reset();
    commitEdit();
    const QPersistentModelIndex index = indexAt(event->pos());
    if (event->button() != Qt::LeftButton || !index.isValid() || toggleDisclosure(event->pos()))
        return;
    m_pressedRow = m_grid.rowAt(index);
    m_pressedAt = event->pos();
    click(index);
}

void OGroupView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        m_pressedRow.reset();
    if (m_pressedRow && (event->pos() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
        startDrag(Qt::MoveAction);
}

void OGroupView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !toggleDisclosure(event->pos()))
        RunReportingFailures([&] { m_controller.sendEditName(m_grid.rowAt(indexAt(event->pos()))); });
}

void OGroupView::keyPressEvent(QKeyEvent* event)
{
    const bool activates =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (state() == EditingState)
        return QTreeView::keyPressEvent(event);
    if (event->matches(QKeySequence::Delete))
        CommandRouter::shared().run(kEditDelete.id, this);
    else if (activates && m_grid.rowAt(currentIndex()).kind == GroupKind::Action)
        click(currentIndex());
    else
        QTreeView::keyPressEvent(event);
}

void OGroupView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = byKey ? currentIndex() : indexAt(event->pos());
    GroupInfo row = m_grid.rowAt(index);
    MenuTable menu;
    if (const CGroupSetController* set = m_controller.setOf(row)) {
        menu = set->GetDynamicMenu(row.id);
    } else { // Below the last row.
        const auto userSets = m_controller.sets().userSets();
        row = m_controller.findRow(userSets.empty() ? kAllReferencesId : userSets.back()->GetSetId()).value();
        menu = {kCreateGroup, kCreateSmartGroup, kCreateFromGroups, "-", kCreateGroupSet};
    }

    const QPointer alive = this;
    setMark({index});
    m_controller.setContextRow(row);
    ShowContextMenu(this, menu,
                    byKey ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos());
    if (alive) {
        m_controller.setContextRow(std::nullopt);
        setMark({});
    }
}

// Dragging

void OGroupView::startDrag(Qt::DropActions)
{
    const GroupInfo row = std::exchange(m_pressedRow, std::nullopt).value_or(m_controller.currentGroup());
    std::unique_ptr<QMimeData> data = m_dragAndDrop.Drag(row);
    if (!data)
        return;
    const QModelIndex index = m_grid.indexOf(row);
    const QRect body = OGroupCell::computeRects(visualRect(index), font(), index).body;
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->setPixmap(viewport()->grab(body));
    drag->setHotSpot({-body.height() / 2, 0}); // Beside the pointer, so that it doesn't cover the target.
    drag->exec(Qt::MoveAction);
}

QModelIndex OGroupView::lastIndexOfSet(const std::string& setId) const
{
    const CGroupSetController* set = m_controller.sets().find(setId);
    const bool headingIsLast = set->items().empty() || m_controller.sets().isCollapsed(setId);
    return m_grid.indexOf({.id = headingIsLast ? setId : set->items().back(), .setId = setId});
}

GroupInfo OGroupView::dropTarget(const QMimeData& data, const QPoint& point) const
{
    QModelIndex index = indexAt(point);
    if (Controller::ClipSource::GetRecordListSource(data))
        return m_grid.rowAt(index);
    if (!index.isValid())
        index = m_grid.index(m_grid.rowCount() - 1, 0);
    // A set that is dropped on the upper half of a heading goes above it.
    else if (data.hasFormat(Controller::ClipSource::kGroupSetType) &&
             index.data(OGroupGrid::IsHeadingRole).toBool() &&
             point.y() < OGroupCell::computeRects(visualRect(index), font(), index).body.center().y())
        index = indexAbove(index);
    return m_grid.rowAt(index);
}

void OGroupView::dragEnterEvent(QDragEnterEvent* event)
{
    setState(DraggingState);
    event->accept(); // Whether there is a place for it shows as it moves.
}

void OGroupView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event); // It scrolls at the edges.
    const GroupInfo target = dropTarget(*event->mimeData(), event->position().toPoint());
    const Effect effect = m_dragAndDrop.effectOf(*event->mimeData(), target);
    switch (effect) {
    case Effect::None: setMark({}); break;
    case Effect::AddRecords: setMark({m_grid.indexOf(target)}); break;
    case Effect::MoveGroup: setMark({m_grid.indexOf({.id = target.setId, .setId = target.setId})}); break;
    case Effect::MoveSet: setMark({lastIndexOfSet(target.setId), true}); break;
    }
    event->setDropAction(effect == Effect::AddRecords ? Qt::CopyAction : Qt::MoveAction);
    event->setAccepted(effect != Effect::None);
}

void OGroupView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    setMark({});
}

void OGroupView::dropEvent(QDropEvent* event)
{
    stopAutoScroll();
    setState(NoState);
    setMark({});
    const GroupInfo target = dropTarget(*event->mimeData(), event->position().toPoint());
    const bool copies = m_dragAndDrop.effectOf(*event->mimeData(), target) == Effect::AddRecords;
    bool dropped = false;
    RunReportingFailures([&] { dropped = m_dragAndDrop.Drop(*event->mimeData(), target); });
    event->setDropAction(copies ? Qt::CopyAction : Qt::MoveAction);
    event->setAccepted(dropped);
}

// Drawing

void OGroupView::setMark(Mark mark)
{
    m_mark = std::move(mark);
    viewport()->update();
}

// The cell draws all of a row; the style would put a square selection behind it.
void OGroupView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    cell.rect = visualRect(index);
    const bool hovered = state() != DraggingState && viewport()->underMouse() &&
                         cell.rect.contains(viewport()->mapFromGlobal(QCursor::pos()));
    cell.state.setFlag(QStyle::State_Selected, selectionModel()->isSelected(index));
    cell.state.setFlag(QStyle::State_HasFocus, hasFocus() && index == currentIndex());
    cell.state.setFlag(QStyle::State_MouseOver, hovered);
    cell.state.setFlag(QStyle::State_Open, isExpanded(index));
    itemDelegate()->paint(painter, cell, index);
}

void OGroupView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!m_mark.index.isValid())
        return;
    QPainter painter(viewport());
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    const QRect body = OGroupCell::computeRects(visualRect(m_mark.index), font(), m_mark.index).body;
    if (m_mark.isLineBelow)
        painter.fillRect(body.left(), body.bottom() + 4, body.width(), 2, accent);
    else
        OGroupCell::drawOutline(painter, body, accent);
}
