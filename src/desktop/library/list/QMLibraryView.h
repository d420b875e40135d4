#pragma once

#include "desktop/library/list/ReferenceCellDelegate.h"
#include "desktop/library/list/ReferenceListModel.h"
#include "widgets/tables/QMKeyFriendlyTable.h"
#include "widgets/tables/RowSelectionModel.h"

#include <functional>
#include <memory>
#include <optional>

class QMLibraryHeaderView;

// The table of references. It knows rows and their selection; ReferenceList knows which records they are.
class QMLibraryView : public QMKeyFriendlyTable {
    Q_OBJECT

public:
    using RowRange = RowSelectionModel::RowRange;
    // Gets a click `x` pixels into a cell before the table does, and answers whether it has used it.
    using ClickHandler = std::function<bool(int row, Field field, int x)>;

    QMLibraryView();

    ReferenceListModel& rows() { return *m_model; }
    const ReferenceListModel& rows() const { return *m_model; }
    // In a model of their own, in the columns shown, and none selected. The list must not change while it is
    // shown.
    void showList(ReferenceListModel::RecordList records);
    QMLibraryHeaderView& header() const { return *m_header; }
    ReferenceCellDelegate& cells() { return m_delegate; }

    void setClickHandler(ClickHandler handler) { m_clickHandler = std::move(handler); }
    // What it says while it has no rows.
    void setPlaceholderText(const QString& text);

    // In ascending order, and none touches the next.
    const RowSelectionModel::RowRanges& selectedRanges() const;
    int numberOfSelectedRows() const;
    bool isSelected(int row) const;
    // The row that was selected last; -1 when there is none.
    int selectedRow() const;
    // In any order. Doesn't scroll.
    void selectRows(std::vector<int> rows, std::optional<int> current = {});

    // Unless it is in view.
    void scrollRowToCenter(int row);
    bool isRowVisible(int row) const;
    // Reads the rows that drawing the table would, the rows in view, and draws nothing.
    void readShownRows();

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void selectionDidChange();
    void openRequested();
    void deleteRequested();
    void dragRequested();

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions) override { emit dragRequested(); }
    QModelIndexList selectedIndexes() const override;

private:
    void take(std::unique_ptr<ReferenceListModel> model);
    bool isEverythingSelected() const { return numberOfSelectedRows() == m_model->rowCount(); }

    std::unique_ptr<ReferenceListModel> m_model;
    ReferenceCellDelegate m_delegate;
    RowSelectionModel* m_selection = nullptr;
    QMLibraryHeaderView* m_header;
    ClickHandler m_clickHandler;
    bool m_clickWasUsed = false;
    QString m_placeholderText;
};
