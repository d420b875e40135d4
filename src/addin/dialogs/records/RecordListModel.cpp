/*
 * Feeds a table view from a record set, fetching rows in blocks when they are first needed. data()
 * answers from m_rowCache or leaves a cell blank and starts a timer, whose fetch fills the cache
 * and has the view ask again. GetCachedRow fetches at once instead. show() replaces the set and
 * raises m_generation, by which a fetch under way notices that its rows are out of date.
 */
#include "addin/dialogs/records/RecordListModel.h"

#include "addin/messages/Failures.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"

#include <QMimeData>

namespace {

constexpr int kRowsPerFetch = 100;

using Row = WT::RecordSetRow;
constexpr std::wstring Row::* kColumns[] = {&Row::Column1, &Row::Column2, &Row::Column3, &Row::Column4,
                                            &Row::Column5};

} // namespace

RecordListModel::RecordListModel(const QString& lastColumn, QObject* parent)
    : QAbstractTableModel(parent),
      m_titles{qLocalString("Author"), qLocalString("Year"), qLocalString("Title"),
               qLocalString("Reference Type"), lastColumn}
{
    m_fetchSoon.setSingleShot(true);
    connect(&m_fetchSoon, &QTimer::timeout, this, [this] {
        try {
            fetchAround(m_wantedRow);
        } catch (...) {
            // The rows stay blank. Whatever the user does with them next reports the failure.
        }
    });
}

void RecordListModel::show(CBasePtr<WT::IRecordSet> records)
{
    // Counted before the reset begins, so that a failure here leaves the old list in place.
    const int count = records ? records->GetCount() : 0;
    beginResetModel();
    std::swap(m_records, records);
    m_count = count;
    ++m_generation;
    m_rowCache.clear();
    m_fetchSoon.stop();
    endResetModel();
}

WT::RecordSetRow RecordListModel::GetCachedRow(int row)
{
    fetchAround(row);
    const auto found = m_rowCache.find(row);
    if (found == m_rowCache.end())
        throw CUserException(); // The list has been replaced meanwhile.
    return found->second;
}

void RecordListModel::fetchAround(int row)
{
    if (row >= m_count || m_rowCache.contains(row))
        return;
    // Row 250 of 1000 asks for 200 to 299, and row 990 for 940 to 999. Cached rows at either end
    // are then dropped; both loops stop at the wanted row at the latest, as it isn't cached.
    int first = std::max(row - kRowsPerFetch / 2, 0);
    int last = std::min(first + kRowsPerFetch, m_count) - 1;
    while (m_rowCache.contains(first))
        ++first;
    while (m_rowCache.contains(last))
        --last;

    const int generation = m_generation;
    // The list can be replaced during this call. The copied pointer keeps the set alive until it
    // returns, and the generation tells whether the rows still belong to the list.
    std::vector<Row> rows = CBasePtr(m_records)->GetRange(first, last);
    if (generation != m_generation || rows.empty())
        return;
    for (int at = first; Row & fetched : rows)
        m_rowCache[at++] = std::move(fetched);
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::size(kColumns);
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (const auto found = m_rowCache.find(index.row()); found != m_rowCache.end())
        return ToQString(found->second.*kColumns[index.column()]);
    // Painting asks for many cells in a row. Each restarts the timer, so one fetch follows, around
    // the last row asked for.
    m_wantedRow = index.row();
    m_fetchSoon.start();
    return {};
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return orientation == Qt::Horizontal && role == Qt::DisplayRole ? m_titles.value(section) : QVariant();
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QMimeData* RecordListModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArrayList ids;
    RunGuarded([&] {
        for (const QModelIndex& index : indexes) {
            // A selected row comes with an index for each of its columns; the first column alone
            // stands for it, so its id is added once.
            if (index.column() == 0)
                ids.append(QByteArray::number(m_records->GetRow(index.row()).Id.number));
        }
    });
    auto* const data = new QMimeData;
    data->setData(kMimeType, ids.join(' '));
    return data;
}

std::vector<WT::RecordID> RecordListModel::draggedRecords(const QMimeData& data)
{
    std::vector<WT::RecordID> ids;
    for (const QByteArray& text : data.data(kMimeType).split(' ')) {
        // Splitting empty data still gives one empty piece, which would become record 0. The text
        // "12 7" gives the records 12 and 7.
        if (!text.isEmpty())
            ids.push_back({text.toUInt()});
    }
    return ids;
}
