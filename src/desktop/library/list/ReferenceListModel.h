#pragma once

#include "desktop/library/list/ReferenceRow.h"
#include "desktop/shell/columns/ColumnLayout.h"
#include "services/IRecordList.h"

#include <QAbstractTableModel>

#include <map>

// The rows of the reference list. Holds record ids only; cell texts are fetched a page at a time, so opening
// a large library costs no more than a small one. Each slot of the column layout is a column, the empty ones
// too. A model shows one list for its life: the view takes a new one for another list.
class ReferenceListModel : public QAbstractTableModel {
public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    // None when null. The list must not change while it is shown.
    explicit ReferenceListModel(RecordList records = {}, ColumnLayout layout = {});

    const RecordList& records() const { return m_records; }

    void setColumns(const ColumnLayout& layout);
    const ColumnLayout& columns() const { return m_layout; }
    Field fieldOf(int column) const { return m_layout.columns[column].field; }

    // Valid until the next call.
    const ReferenceRow& row(int index) const;
    // Has the rows read again as they are needed.
    void reloadData();
    void reloadRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }

private:
    RecordList m_records;
    ColumnLayout m_layout;
    mutable std::map<int, std::vector<ReferenceRow>> m_pages;
};
