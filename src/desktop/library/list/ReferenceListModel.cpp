/*
 * Feeds a Qt table view from a list of record ids through a small cache of loaded rows. data()
 * asks row(), which loads the page around a missing row; the reload methods drop cached pages
 * before they signal, so that the view's next reads fetch fresh texts.
 */
#include "desktop/library/list/ReferenceListModel.h"

#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "services/IDatabaseService.h"

namespace {

constexpr int kRowsPerPage = 16;
// At 16 rows a page, at most 1024 rows are cached.
constexpr std::size_t kMaxPages = 64;

} // namespace

// A null list becomes an empty one, so the other methods use m_records untested.
ReferenceListModel::ReferenceListModel(RecordList records, ColumnLayout layout)
    : m_records(records ? std::move(records) : GetDatabaseService()->CreateRecordList()),
      m_layout(std::move(layout))
{
}

void ReferenceListModel::setColumns(const ColumnLayout& layout)
{
    m_layout = layout;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    reloadData();
}

// Row 37 is on page 2, which starts at row 32, at offset 5. In a list of 40 rows that page loads
// only the 8 that exist. The index must be within the list.
const ReferenceRow& ReferenceListModel::row(int index) const
{
    const int page = index / kRowsPerPage;
    if (!m_pages.contains(page)) {
        // A full cache is emptied whole, which ends the references handed out earlier.
        if (m_pages.size() == kMaxPages)
            m_pages.clear();
        std::array<Field, ColumnLayout::kSlots> fields;
        std::ranges::transform(m_layout.columns, fields.begin(), &ColumnLayout::Slot::field);
        const int first = page * kRowsPerPage;
        const auto ids = m_records->GetRecordIDs().subspan(first, std::min(kRowsPerPage, rowCount() - first));
        m_pages[page] = ReferenceRow::load(ids, fields);
    }
    return m_pages[page][index % kRowsPerPage];
}

void ReferenceListModel::reloadData()
{
    m_pages.clear();
    // An empty list has no last row to name in the signal.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ReferenceListModel::reloadRow(int row)
{
    // Drops the whole page: for row 37, rows 32 to 47 are read again when next asked for.
    m_pages.erase(row / kRowsPerPage);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int ReferenceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_records->GetCount();
}

int ReferenceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnLayout::kSlots;
}

QVariant ReferenceListModel::data(const QModelIndex& index, int role) const
{
    return role == Qt::DisplayRole ? row(index.row()).texts[index.column()] : QVariant();
}

QVariant ReferenceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ColumnLayout::Slot& slot = m_layout.columns[section];
    // A column without a heading shows no text in its header; its field name goes to the tooltip
    // and to screen readers instead.
    if (ColumnLayout::hasHeading(slot.field))
        return role == Qt::DisplayRole ? slot.heading : QVariant();
    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return ToQString(GetFieldName(slot.field, "Display Fields"));
    return {};
}
