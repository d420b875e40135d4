/*
 * Serves a table of hits whose rows are fetched one at a time and then kept in m_rows, which stays
 * m_count long. data fetches nothing itself: it notes the row in m_wanted, answers empty and
 * leaves the fetch to fetchWanted, which runs from the event loop and announces each row it has
 * filled. row, by contrast, fetches at once.
 */
#include "programs/qmservice/HitsModel.h"

#include "foundation/strings/LocalString.h"

#include <QTimer>

HitsModel::HitsModel(int count, Fetch fetch, QObject* parent)
    : QAbstractTableModel(parent), m_count(count), m_fetch(std::move(fetch)), m_rows(count)
{
}

HitsModel::Row HitsModel::row(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    // A row that can't be had stays empty; asking again would only fail again.
    if (!m_rows[row])
        m_rows[row] = m_fetch(row).value_or(Row{});
    return *m_rows[row];
}

void HitsModel::forgetRows()
{
    beginResetModel();
    m_rows.assign(m_count, std::nullopt);
    m_wanted.clear();
    endResetModel();
}

void HitsModel::fetchWanted()
{
    // The queue is emptied first, since a fetch serves events in which data may queue more rows
    // and, finding it empty, start the next timer.
    for (const int wanted : std::exchange(m_wanted, {})) {
        if (!m_rows[wanted]) {
            row(wanted);
            emit dataChanged(index(wanted, 0), index(wanted, columnCount() - 1));
        }
    }
}

int HitsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int HitsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant HitsModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || index.row() >= m_count)
        return {};
    if (!m_rows[index.row()]) {
        // Only the first entry starts a timer: twenty unfetched rows of three cells queue 60
        // entries for one run, which skips the repeats.
        if (m_wanted.empty())
            QTimer::singleShot(0, this, &HitsModel::fetchWanted);
        m_wanted.push_back(index.row());
        return {};
    }
    const Row& shown = *m_rows[index.row()];
    switch (index.column()) {
    case 0: return shown.author;
    case 1: return shown.year;
    case 2: return shown.title;
    default: return {};
    }
}

QVariant HitsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return qLocalString("Author");
    case 1: return qLocalString("Year");
    case 2: return qLocalString("Title");
    default: return {};
    }
}
