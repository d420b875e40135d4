#include "desktop/manuscript/CScanPaperResults.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"

void CScanPaperResults::setResults(std::vector<Quillmark::ScanPaperResult> results, QStringList papers)
{
    beginResetModel();
    m_results = std::move(results);
    m_papers = std::move(papers);
    listRows();
    endResetModel();
}

void CScanPaperResults::setShown(Category category, bool shown)
{
    beginResetModel();
    if (shown)
        m_hidden.erase(category);
    else
        m_hidden.insert(category);
    listRows();
    endResetModel();
}

int CScanPaperResults::total(Category category) const
{
    return static_cast<int>(std::ranges::count(m_results, category, &Quillmark::ScanPaperResult::category));
}

void CScanPaperResults::listRows()
{
    m_rows.clear();
    for (const Quillmark::ScanPaperResult& result : m_results) {
        if (!m_hidden.contains(result.category()))
            m_rows.push_back(&result);
    }
}

int CScanPaperResults::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CScanPaperResults::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_papers.size() > 1 ? ColumnCount : PaperColumn;
}

QVariant CScanPaperResults::data(const QModelIndex& index, int role) const
{
    const Quillmark::ScanPaperResult& result = getResult(index.row());
    if (role == Qt::DisplayRole && index.column() == PaperColumn)
        return m_papers.value(result.paper);
    if (role == Qt::DisplayRole)
        return index.column() == MatchesColumn ? QString::number(result.records.size())
                                               : ToQString(result.cite).simplified();
    if (role == Qt::DecorationRole && index.column() == MatchesColumn)
        return LoadIcon(result.category() == Category::Matched ? "dialog-ok" : "dialog-warning");
    return {};
}

QVariant CScanPaperResults::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return qLocalString(section == MatchesColumn ? "Matches" : section == PaperColumn ? "Paper" : "Citation");
}
