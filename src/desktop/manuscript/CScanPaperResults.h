#pragma once

#include "services/IScannedPaper.h"

#include <QAbstractTableModel>

#include <set>

// The citations of a scan as rows, less the categories that the user has hidden.
class CScanPaperResults : public QAbstractTableModel {
public:
    using Category = Quillmark::ScanPaperResult::Category;
    enum Column { CitationColumn, MatchesColumn, PaperColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // The papers' names, at their indexes in the batch: a batch of several shows each citation's.
    void setResults(std::vector<Quillmark::ScanPaperResult> results, QStringList papers);
    void setShown(Category category, bool shown);
    int total(Category category) const;
    const Quillmark::ScanPaperResult& getResult(int row) const { return *m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void listRows();

    std::vector<Quillmark::ScanPaperResult> m_results;
    QStringList m_papers;
    std::vector<const Quillmark::ScanPaperResult*> m_rows;
    std::set<Category> m_hidden;
};
