#pragma once

#include <QTreeWidget>

class EditedCitations;

// A document's citations: under the headings of their groups while the list is sorted by citation, flat
// while it is sorted by count or library. A row names its entry by index.
class CitationOutline : public QTreeWidget {
public:
    static constexpr int kNone = -1;

    explicit CitationOutline(const EditedCitations& citations);

    // After the entries have changed. Selects that entry, or else the last.
    void RefreshList(int selected);
    void refreshDisplayText(int entry);

    // kNone for a heading and for no row.
    int GetCitationID(const QTreeWidgetItem* item) const;
    int GetSelectedCitationID() const { return GetCitationID(selectedItems().value(0)); }
    bool isOutlined() const;
    bool isSortedAscending() const;

protected:
    // A heading can't be selected: a click on one leaves the selection as it was, and the arrow keys pass
    // over it.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    bool isHeading(const QModelIndex& index) const;
    std::vector<int> sortedEntries() const;
    QTreeWidgetItem* addHeading(int entry);

    const EditedCitations& m_citations;
    std::vector<QTreeWidgetItem*> m_items; // By entry.
};
