#pragma once

#include "services/ITermList.h"

#include <QAbstractTableModel>

// The terms of one list, in the engine's order: a row is a term's index, so nothing is read for rows that
// don't show. A journal list has four columns, the full name and three abbreviations.
class TermTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // May be null.
    void setList(CBasePtr<Quillmark::ITermList> list);
    const CBasePtr<Quillmark::ITermList>& list() const { return m_list; }
    bool isJournalList() const { return m_isJournalList; }
    // After the terms changed.
    void reload();

    // The empty string when there is none.
    QString termText(int row, int column = 0) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CBasePtr<Quillmark::ITermList> m_list;
    bool m_isJournalList = false;
    int m_count = 0;
};
