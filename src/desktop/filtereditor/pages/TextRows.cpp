/*
 * A flat, editable table model over rows of strings, with a function that attaches it to a table
 * view. User edits, setText, inserting and removing all emit edited, while setRows resets the
 * model without it, so loading is not taken for a change.
 */
#include "desktop/filtereditor/pages/TextRows.h"

#include "widgets/tables/QMEditableTable.h"

#include <QHeaderView>

TextRows::TextRows(QStringList headers, std::vector<int> editable, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)), m_editable(std::move(editable))
{
}

// Short rows are padded to the header count, because data and setData index the cells by column
// without a check.
void TextRows::setRows(std::vector<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    for (QStringList& row : m_rows) {
        while (row.size() < m_headers.size())
            row << QString();
    }
    endResetModel();
}

void TextRows::setText(int row, int column, const QString& text)
{
    setData(index(row, column), text);
}

int TextRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TextRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant TextRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows[index.row()][index.column()];
}

bool TextRows::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    QString& text = m_rows[index.row()][index.column()];
    // An unchanged text counts as success but emits nothing, so leaving a cell as it was is no
    // edit.
    if (text == value.toString())
        return true;
    text = value.toString();
    emit dataChanged(index, index);
    emit edited();
    return true;
}

QVariant TextRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_headers.size())
        return {};
    return m_headers[section];
}

Qt::ItemFlags TextRows::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (std::ranges::count(m_editable, index.column()) > 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// A row equal to the row count appends. The model announces an inclusive range: 3 rows at 2 are 2
// to 4.
bool TextRows::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1)
        return false;
    beginInsertRows({}, row, row + count - 1);
    m_rows.insert(m_rows.begin() + row, count, QStringList(QList<QString>(m_headers.size())));
    endInsertRows();
    emit edited();
    return true;
}

bool TextRows::removeRows(int row, int count, const QModelIndex& parent)
{
    // The whole range must exist; a partly valid one is refused, not shortened.
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    emit edited();
    return true;
}

// The view doesn't take ownership of the model, so the caller keeps the rows alive while they are
// shown.
void ShowRowsIn(QMEditableTable& table, TextRows& rows)
{
    table.setModel(&rows);
    table.setShowGrid(true);
    constexpr int kCellMargin = 6;
    table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + kCellMargin);
}
