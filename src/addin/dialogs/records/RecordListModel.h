#pragma once

#include "citation/IRecordSet.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <map>

// The rows of a record set, read a hundred at a time around the one that is wanted. Reading waits for the
// server and lets events through, which painting must not: a row that isn't there yet is blank at first.
class RecordListModel : public QAbstractTableModel {
public:
    // Dragged records: their ids.
    static constexpr char kMimeType[] = "QuillmarkRecordSetPasteBoardDataType";
    static std::vector<WT::RecordID> draggedRecords(const QMimeData& data);

    // The fifth column depends on where the records come from.
    RecordListModel(const QString& lastColumn, QObject* parent);

    // Null for none. Call it again after the set has changed.
    void show(CBasePtr<WT::IRecordSet> records);
    const CBasePtr<WT::IRecordSet>& records() const { return m_records; }
    // Reads the row now if need be.
    WT::RecordSetRow GetCachedRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override { return {kMimeType}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    void fetchAround(int row);

    QStringList m_titles;
    CBasePtr<WT::IRecordSet> m_records;
    int m_count = 0;
    int m_generation = 0; // Tells whether the rows were replaced during a read.
    std::map<int, WT::RecordSetRow> m_rowCache;
    mutable int m_wantedRow = 0;
    mutable QTimer m_fetchSoon;
};
