#pragma once

#include "desktop/groups/GroupDragAndDrop.h"

#include <QTreeView>

#include <optional>
#include <vector>

class OGroupCell;
class OGroupGrid;

// The list of the groups pane. The controller decides which row is selected and which sets are open: the view
// passes the user's wishes on, and shows what has come of them.
class OGroupView : public QTreeView {
public:
    explicit OGroupView(CGroupController& controller, QWidget* parent = nullptr);

    // The widest of the rows that it shows; -1 for none. Their names are measured once, and again after
    // forgetNames(); their counts at each call.
    int widthOfRows() const;
    // The rows, or the names that they show, have changed.
    void forgetNames();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

    void startDrag(Qt::DropActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    // What the view draws over the rows, for an open context menu or a drag.
    struct Mark {
        QPersistentModelIndex index;
        bool isLineBelow = false; // Else an outline.
    };

    void showRows();
    void showCurrent();
    void editName(const GroupInfo& row);
    void commitEdit();
    void click(const QModelIndex& index);
    // True when the point is on a heading's arrow.
    bool toggleDisclosure(const QPoint& point);
    void setMark(Mark mark);
    QModelIndex lastIndexOfSet(const std::string& setId) const;
    // The row that a drag at this point is aimed at.
    GroupInfo dropTarget(const QMimeData& data, const QPoint& point) const;

    CGroupController& m_controller;
    OGroupGrid& m_grid;
    OGroupCell& m_cell;
    // The part of each shown row's width that its count leaves out, in their order, for this font.
    struct Names {
        QFont font;
        std::vector<int> widths;
    };
    mutable std::optional<Names> m_names;
    GroupDragAndDrop m_dragAndDrop;
    Mark m_mark;
    std::optional<GroupInfo> m_pressedRow;
    QPoint m_pressedAt;
    bool m_followsController = false; // While it is set, a change is not the user's.
};
