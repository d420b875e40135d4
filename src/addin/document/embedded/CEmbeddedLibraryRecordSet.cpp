/*
 * Keeps an ordered selection of record IDs and gets everything about the records from the database
 * that it refers to. m_ids holds the order of the rows and m_members answers whether an ID is
 * present; AddRecord and RemoveRecord change both together, so that no ID appears twice. Sorting
 * and finding by column share sortKey, so both see a text without its leading article.
 */
#include "addin/document/embedded/CEmbeddedLibraryRecordSet.h"

#include "addin/document/embedded/CEmbeddedLibraryDatabase.h"
#include "citation/IServer.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextCase.h"

#include <algorithm>

WT::RecordSetRow CEmbeddedLibraryRecordSet::GetRow(int row)
{
    return m_database.GetRow(m_ids.at(row));
}

std::vector<WT::RecordSetRow> CEmbeddedLibraryRecordSet::GetRange(int firstRow, int lastRow)
{
    std::vector<WT::RecordSetRow> rows;
    // Rows outside the set are left out, so the answer may be shorter than asked for, or empty.
    for (int row = std::max(firstRow, 0); row <= lastRow && row < GetCount(); ++row)
        rows.push_back(GetRow(row));
    return rows;
}

int CEmbeddedLibraryRecordSet::Find(int startRow, int column, std::wstring_view text)
{
    const std::wstring beginning = Orvane::ToLower(text);
    for (int row = std::max(startRow, 0); row < GetCount(); ++row) {
        // The key starts with the column's own text, so "art" finds a title "The Art". An empty
        // text finds the first row looked at.
        if (sortKey(m_ids[row], column).starts_with(beginning))
            return row;
    }
    return -1;
}

std::wstring CEmbeddedLibraryRecordSet::sortKey(WT::RecordID id, int column) const
{
    constexpr Column kSortedBy[][3] = {
        {Author, Year, Title},         {Year, Author, Title},   {Title, Author, Year},
        {ReferenceType, Author, Year}, {Category, Year, Title},
    };
    const WT::RecordSetRow row = m_database.GetRow(id);
    const std::wstring_view texts[] = {row.Column1, row.Column2, row.Column3, row.Column4, row.Column5};
    // The columns serve as indexes into both arrays, so they must run from 0 in the order of the
    // row's texts. An unknown column sorts by author.
    const auto& [first, second, third] = kSortedBy[column >= Author && column <= Category ? column : Author];
    return MakeSortKey(texts[first]) + L'\n' + MakeSortKey(texts[second]) + L'\n' + MakeSortKey(texts[third]);
}

void CEmbeddedLibraryRecordSet::Sort(int column, bool ascending)
{
    using Key = std::pair<long, std::string>;
    // Equal keys stay in the order of insertion, in both directions, so rows that tie keep their
    // previous order.
    std::multimap<Key, WT::RecordID, std::function<bool(const Key&, const Key&)>> sorted(
        [ascending](const Key& a, const Key& b) { return ascending ? a < b : b < a; });
    for (const WT::RecordID id : m_ids) {
        const std::wstring key = sortKey(id, column);
        // For years only the leading number counts: "1998", a line feed and an author give 1998. A
        // text such as "in press" gives 0, and author and title do not break ties.
        sorted.emplace(column == Year ? Key(std::wcstol(key.c_str(), nullptr, 10), "")
                                      : Key(0, Collator::Default().sortKey(key)),
                       id);
    }
    // The same IDs are written back in a new order, so m_members stays valid.
    std::ranges::transform(sorted, m_ids.begin(), [](const auto& entry) { return entry.second; });
}

std::wstring CEmbeddedLibraryRecordSet::GetDatabase(WT::RecordID id)
{
    return m_database.GetLibraryName(id);
}

WT::Citation CEmbeddedLibraryRecordSet::GetCitation(WT::RecordID id)
{
    const CEmbeddedLibraryRecord& record = m_database.GetRecord(id);
    return {
        .Author = record.firstAuthor, .Year = record.year, .IDText = record.title, .RecordXML = record.xml};
}

std::vector<CStyledString> CEmbeddedLibraryRecordSet::GetPreview(WT::RecordID id)
{
    return WT::IServer::CreateInstance()->GetRecordPreview(m_database.GetRecord(id).xml);
}

void CEmbeddedLibraryRecordSet::AddRecord(WT::RecordID id)
{
    // An ID already present keeps its place.
    if (m_members.insert(id).second)
        m_ids.push_back(id);
}

void CEmbeddedLibraryRecordSet::RemoveRecord(WT::RecordID id)
{
    if (m_members.erase(id))
        std::erase(m_ids, id);
}

void CEmbeddedLibraryRecordSet::AddRecordSet(const CEmbeddedLibraryRecordSet& other)
{
    // Adding a set to itself changes nothing: each ID is already a member, so m_ids does not grow
    // during the loop.
    for (const WT::RecordID id : other.m_ids)
        AddRecord(id);
}

CBasePtr<CEmbeddedLibraryRecordSet> CEmbeddedLibraryRecordSet::Search(std::wstring_view query) const
{
    const std::vector<WT::QueryWord> terms = WT::QueryTerms(query);
    // The result is a set of its own over the same database. It keeps the order of this one, and
    // changes to it do not come back here.
    const auto found = CreateInstance<CEmbeddedLibraryRecordSet>(m_database);
    for (const WT::RecordID id : m_ids) {
        if (m_database.GetRecord(id).Matches(terms))
            found->AddRecord(id);
    }
    return found;
}
