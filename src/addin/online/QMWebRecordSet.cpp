/*
 * Keeps the records of a search as XML, with the fields that lists and sorting need read out once,
 * at construction. Records are appended, can be rid of the document's duplicates, and are then
 * read by index. That index is also the Id in a row, so an Id holds only until Sort or
 * EliminateDuplicates rearranges the set. Sort remembers its column and direction, on which Find's
 * binary search depends. CQMWebRecordSet offers all this through the record-set interface, and
 * previews parse the XML again.
 */
#include "addin/online/QMWebRecordSet.h"

#include "addin/document/embedded/CEmbeddedLibraryRecord.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <algorithm>
#include <numeric>
#include <set>

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace {

constexpr std::string_view kForeignKeys = "<foreign-keys>";

// One pass, copying as it goes: a reply may hold a record of many megabytes, pretty-printed throughout.
template <class Text>
Text filtered(std::basic_string_view<typename Text::value_type> text)
{
    using Char = typename Text::value_type;
    // Spelled out character by character so that the same array serves char and wchar_t.
    static constexpr Char kMarker[] = {'>', '&', '#', 'x', 'A', ';', 0};
    const std::basic_string_view<Char> marker(kMarker);
    Text result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find(marker); at != Text::npos; at = text.find(marker, at)) {
        std::size_t next = at + marker.size();
        while (next < text.size() && text[next] == ' ')
            ++next;
        // The line break goes only if nothing but spaces separates it from the next tag; before
        // other text, or at the end, it stays as content. With the marker at 2 and two spaces
        // behind it, next runs from 8 to 10, characters 0 to 2 are copied, the closing bracket
        // included, and copying resumes at 10.
        if (next < text.size() && text[next] == '<') {
            result.append(text.substr(copied, at + 1 - copied));
            copied = next;
        }
        // No match is skipped: only the marker and spaces lie before next, and a marker begins
        // with a bracket.
        at = next;
    }
    result.append(text.substr(copied));
    return result;
}

// As the list's column and the line under it name it.
std::wstring LibraryOf(QMWebDatabaseID database)
{
    return database == QMWebDatabaseID::Online ? L"Quillmark" : L"Embedded Library";
}

} // namespace

QMWebRecord::QMWebRecord(std::string recordXml, QMWebDatabaseID origin)
    : database(origin), xml(FilterXMLFormatting(recordXml))
{
    const CEmbeddedLibraryRecord fields(UTF8ToWide(xml));
    author = fields.firstAuthor;
    year = fields.year;
    title = fields.title;
    referenceTypeName = fields.referenceType;
    // The set holds each library once and in a fixed order, so two copies whose keys come in
    // different orders still get equal texts for IsDuplicate.
    std::set<std::string> libraries;
    for (const WT::RecordKey& key : fields.keys)
        libraries.insert(key.app + "/" + key.dbId);
    for (const std::string& each : libraries)
        library += each + "\n";
    QMRecord record;
    // If the XML can't be read, the number stays empty and the type 0, but the record remains in
    // the set.
    if (LoadXML(xml, record)) {
        recordNumber = FirstParagraph(record.GetField(Field::RecordNumber).text());
        referenceType = static_cast<int>(record.GetReferenceType());
    }
}

bool QMWebRecord::IsDuplicate(const QMWebRecord& other) const
{
    return recordNumber == other.recordNumber && library == other.library;
}

bool QMWebRecord::hasForeignKeys() const
{
    return xml.find(kForeignKeys) != std::string::npos;
}

void QMWebRecordSet::AppendRecord(std::string xml, QMWebDatabaseID database)
{
    m_records.emplace_back(std::move(xml), database);
}

WT::RecordSetRow QMWebRecordSet::GetRow(int index) const
{
    const QMWebRecord& record = m_records[index];
    return {.Id = {static_cast<std::uint32_t>(index)},
            .Column1 = record.author,
            .Column2 = record.year,
            .Column3 = record.title,
            .Column4 = record.referenceTypeName,
            .Column5 = LibraryOf(record.database)};
}

void QMWebRecordSet::Sort(int column, bool ascending)
{
    // The chosen column leads the key and the others follow; a column without a case of its own,
    // such as 3, sorts by author. Identity brings copies of one record together, the service's
    // before the document's: record 12 of the service with foreign keys has the parts 12, 0 and 1.
    for (QMWebRecord& record : m_records) {
        const std::wstring* parts[3] = {&record.author, &record.year, &record.title};
        std::wstring key;
        if (column == Year)
            key = record.year + L"\n" + record.author + L"\n" + record.title;
        else if (column == Title)
            key = record.title + L"\n" + record.author + L"\n" + record.year;
        else if (column == Identity)
            key = record.recordNumber + L"\n" + std::to_wstring(static_cast<int>(record.database)) + L"\n" +
                  (record.hasForeignKeys() ? L"1" : L"0");
        else
            key = *parts[0] + L"\n" + *parts[1] + L"\n" + *parts[2];
        record.sortKey = MakeSortKey(key);
    }
    // Set before sorting, because before() reads the column and the comparison below the
    // direction.
    m_column = column;
    m_ascending = ascending;
    // Equal keys keep their order.
    std::vector<std::size_t> order(m_records.size());
    // Positions are sorted instead of records, since the former position settles ties; each record
    // then moves just once.
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, [this](std::size_t a, std::size_t b) {
        const std::wstring &first = m_records[a].sortKey, &second = m_records[b].sortKey;
        if (m_ascending ? before(first, second) : before(second, first))
            return true;
        // Reached when a doesn't precede b. If b doesn't precede a either, the keys are equal and
        // the lower former position wins, in descending order too.
        return !(m_ascending ? before(second, first) : before(first, second)) && a < b;
    });
    std::vector<QMWebRecord> sorted;
    sorted.reserve(m_records.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(m_records[index]));
    m_records = std::move(sorted);
}

bool QMWebRecordSet::before(const std::wstring& a, const std::wstring& b) const
{
    // Only the number at the front of the key counts, so records of one year tie and keep the
    // order they had.
    if (m_column == Year)
        return std::wcstol(a.c_str(), nullptr, 10) < std::wcstol(b.c_str(), nullptr, 10);
    return Orvane::CompareText(a, b, false) < 0;
}

int QMWebRecordSet::Find(int column, std::wstring_view text) const
{
    // The search below needs the order that Sort left for this column, so Sort must come first;
    // for another column the count stands for no record.
    if (column != m_column)
        return GetCount();
    std::wstring lowered(text);
    std::ranges::transform(lowered, lowered.begin(), [](wchar_t c) { return std::towlower(c); });
    // With the years 2001, 2005 and 2010 ascending, 2004 gives 1 and 2011 gives 3, the count.
    const auto found = std::ranges::partition_point(m_records, [&](const QMWebRecord& record) {
        return m_ascending ? before(record.sortKey, lowered) : before(lowered, record.sortKey);
    });
    return static_cast<int>(found - m_records.begin());
}

void QMWebRecordSet::EliminateDuplicates()
{
    Sort(Identity, true);
    // Adding 1 to the index, rather than taking 1 from the size, keeps an empty set from wrapping
    // around.
    for (std::size_t index = 0; index + 1 < m_records.size(); ++index) {
        // The index stays on the record kept while its copies behind it go, so several copies
        // shrink to one.
        while (index + 1 < m_records.size()) {
            const QMWebRecord& next = m_records[index + 1];
            // Only a record of the document is dropped, whether the one kept is the service's or
            // the document's. Copies of which just one has foreign keys both stay.
            if (next.database != QMWebDatabaseID::Embedded ||
                next.hasForeignKeys() != m_records[index].hasForeignKeys() ||
                !next.IsDuplicate(m_records[index]))
                break;
            // Erasing moves the later records up, so next is fetched anew in each round.
            m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        }
    }
}

std::vector<WT::RecordSetRow> CQMWebRecordSet::GetRange(int firstRow, int lastRow)
{
    std::vector<WT::RecordSetRow> rows;
    // Both ends are clamped because GetRow doesn't check its index: rows -2 to 5 of a set of 3
    // give rows 0 to 2.
    for (int row = std::max(firstRow, 0); row <= lastRow && row < m_set.GetCount(); ++row)
        rows.push_back(m_set.GetRow(row));
    return rows;
}

std::wstring CQMWebRecordSet::GetDatabase(WT::RecordID id)
{
    return LibraryOf(m_set.GetRecord(static_cast<int>(id.number)).database);
}

WT::Citation CQMWebRecordSet::GetCitation(WT::RecordID id)
{
    const QMWebRecord& record = m_set.GetRecord(static_cast<int>(id.number));
    return {.Author = record.author,
            .Year = record.year,
            .RecNum = record.recordNumber,
            .IDText = record.title,
            .RecordXML = UTF8ToWide(record.xml)};
}

std::vector<CStyledString> CQMWebRecordSet::GetPreview(WT::RecordID id)
{
    return RecordPreviewOf(m_set.GetRecord(static_cast<int>(id.number)).xml);
}

std::string FilterXMLFormatting(std::string_view text)
{
    return filtered<std::string>(text);
}

std::wstring FilterXMLFormatting(std::wstring_view text)
{
    return filtered<std::wstring>(text);
}

std::vector<CStyledString> RecordPreviewOf(std::string_view recordXml)
{
    QMRecord record;
    std::vector<CStyledString> preview;
    // Unreadable XML gives an empty preview, not a failure.
    if (!LoadXML(recordXml, record))
        return preview;
    for (const auto& [field, label] :
         {std::pair{Field::Author, "Author"}, std::pair{Field::Year, "Year"},
          std::pair{Field::Title, "Title"}, std::pair{Field::SecondaryTitle, "Journal"}}) {
        const CStyledString& value = record.GetField(field);
        // An empty field is skipped together with its label, or labels and values would no longer
        // alternate.
        if (value.empty())
            continue;
        preview.emplace_back(wLocalString(label));
        preview.push_back(value);
    }
    return preview;
}
