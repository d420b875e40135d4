#pragma once

#include "addin/dialogs/categories/CBibliographyCategoriesController.h"

#include <QTreeWidget>

#include <optional>

// A widget, not a controller: the tree of categories, the two automatic groups under one heading, the user's
// under another. References are dropped onto a group, and a category is dragged to another place.
class QMCategoriesTableViewController : public QTreeWidget {
    Q_OBJECT

public:
    explicit QMCategoriesTableViewController(CEmbeddedLibraryDatabase& database);

    // Null when none is selected.
    CBasePtr<CEmbeddedLibraryRecordSet> GetSelectedRecordSet() const;
    bool isCategorySelected() const;

    void OnAddCategory();
    void OnDeleteCategory();
    // Takes a name that is still being typed.
    void endEditing();

signals:
    void selectedGroupChanged();
    void referencesMoved();
    void editStylesRequested();

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    // As a move, the view would take the dragged rows away by itself.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Selects that group, or else the last.
    void refreshList(int selected);
    void addHeading(std::string_view title);
    void addGroup(int index);
    int selectedGroup() const;
    void categoryNameDidChange(QTreeWidgetItem* item);
    // The group that gets the references, or the place that the category gets; none when it is refused.
    std::optional<int> dropTarget(const QDropEvent& event) const;

    CBibliographyCategoriesController m_controller;
};
