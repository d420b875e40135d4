#pragma once

#include <QAbstractTableModel>

class QMEditableTable;
#include <QStringList>

// The rows of texts that a grid of a page edits: tags and templates, indentations, search fields. Every row
// has a text for each column, empty where there is none.
class TextRows : public QAbstractTableModel {
    Q_OBJECT

public:
    // `editable` lists the columns that the user may change.
    TextRows(QStringList headers, std::vector<int> editable, QObject* parent);

    const std::vector<QStringList>& rows() const { return m_rows; }
    void setRows(std::vector<QStringList> rows);
    void setText(int row, int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

signals:
    // The user has changed, added or removed rows.
    void edited();

private:
    QStringList m_headers;
    std::vector<int> m_editable;
    std::vector<QStringList> m_rows;
};

// Shows the rows in the grid, with lines between the cells and rows as high as the text.
void ShowRowsIn(QMEditableTable& table, TextRows& rows);
