#pragma once

#include <QTableView>

#include <functional>

// A grid of texts in which one click edits a cell and Return walks down the rows. Whole rows are cut, copied,
// cleared and pasted as tab-separated text, also between grids of one kind. The model must be able to insert
// and remove rows.
class QMEditableTable : public QTableView {
    Q_OBJECT

public:
    // Rewrites a pasted text that was copied from a grid of the given reference type.
    using Translate = std::function<QString(const QString& text, int fromReferenceType)>;

    // `kind` names what the rows are, such as "FilterTemplates"; only rows of that kind can be pasted.
    explicit QMEditableTable(const QString& kind, QWidget* parent = nullptr);

    // For a grid that belongs to a reference type. Pasted texts are translated, but for the first column's.
    void setReferenceType(int type, Translate translate);

    // Return opens an empty row below the edited one, Shift-Return above it, and edits it; otherwise Return
    // edits the next row.
    void setOpensRowOnReturn(bool opens) { m_opensRowOnReturn = opens; }

    void editCell(int row, int column);
    std::vector<int> selectedRows() const; // Ascending.
    void removeSelectedRows();

    void cut();
    void copy() const;
    void clearSelectedRows();
    bool shouldHandlePaste() const;
    void pasteAsPlainText();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleEditorKey(const QKeyEvent& key);
    void finishEditing();
    QStringList textsOfRow(int row) const;
    bool insertLines(const QStringList& lines, int firstRow, int fromReferenceType);

    QString m_mimeType;
    int m_referenceType = 0;
    bool m_opensRowOnReturn = false;
    Translate m_translate;
};
