/*
 * Feeds a Qt table from a term list, one cell at a time. Setting a list caches its kind and term
 * count, which fix the table's size until the next set or reload, while the texts are fetched from
 * the list as Qt asks for a cell. Changes to the terms therefore need a reload to show properly.
 */
#include "desktop/terms/TermTableModel.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"

void TermTableModel::setList(CBasePtr<Quillmark::ITermList> list)
{
    beginResetModel();
    m_list = std::move(list);
    m_isJournalList = m_list && m_list->IsJournalList();
    m_count = m_list ? m_list->GetTermCount() : 0;
    endResetModel();
}

void TermTableModel::reload()
{
    // The list is passed by value, so the copy keeps it alive while the member is replaced.
    setList(m_list);
}

QString TermTableModel::termText(int row, int column) const
{
    if (!m_list || row < 0 || row >= m_count || column < 0 || column >= columnCount())
        return {};
    const Quillmark::Term term = m_list->GetTerm(row);
    // Column 0 is the term itself; column 2 reads abbreviations.at(1), the second one.
    return ToQString(column == 0 ? term.text : term.abbreviations.at(column - 1));
}

int TermTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int TermTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_isJournalList ? 4 : 1;
}

QVariant TermTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return termText(index.row(), index.column());
}

QVariant TermTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static constexpr const char* kTitles[] = {"Term", "sAbbrev1", "sAbbrev2", "sAbbrev3"};
    return section == 0 && m_isJournalList ? qLocalString("Full Journal Name")
           : section >= 0 && section < 4   ? qLocalString(kTitles[section])
                                           : QVariant();
}
