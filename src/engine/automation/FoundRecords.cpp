#include "engine/automation/FoundRecords.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/query/SortOrder.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextCase.h"

#include <numeric>

using Common::UTF8ToWide;

namespace Engine {
namespace {

struct Column {
    std::wstring WT::RecordSetRow::* text;
    std::array<Field, 3> sortFields;
};

constexpr Column kColumns[] = {
    {&WT::RecordSetRow::Column1, {Field::Author, Field::Year, Field::Title}},
    {&WT::RecordSetRow::Column2, {Field::Year, Field::Author, Field::Title}},
    {&WT::RecordSetRow::Column3, {Field::Title, Field::Author, Field::Year}},
    {&WT::RecordSetRow::Column4, {Field::ReferenceType, Field::Author, Field::Year}},
    {&WT::RecordSetRow::Column5, {Field::Author, Field::Year, Field::Title}}, // Within each library.
};
constexpr int kLibraryColumn = 4;

const Column& columnAt(int column)
{
    return kColumns[column >= 0 && column < std::ssize(kColumns) ? column : 0];
}

} // namespace

FoundRecords::FoundRecords(std::vector<RecordId> ids, std::vector<CitedRecord> embedded)
    : m_ids(std::move(ids)), m_embedded(std::move(embedded)), m_order(m_ids.size() + m_embedded.size())
{
    std::iota(m_order.begin(), m_order.end(), 0);
}

WT::RecordSetRow FoundRecords::GetRow(int rowNumber)
{
    Require(rowNumber >= 0 && rowNumber < GetCount(), Status::NotFound);
    WT::RecordSetRow row;
    row.Id = {m_order[rowNumber]};
    read(row.Id.number, [&](const RecordView& record) {
        row.Column1 = CitedAuthor(UTF8ToWide(record.text(Field::Author)));
        row.Column2 = FirstParagraph(UTF8ToWide(record.text(Field::Year)));
        row.Column3 = FirstParagraph(UTF8ToWide(record.text(Field::Title)));
        row.Column4 = UTF8ToWide(TypeName(record.type()));
        row.Column5 = GetDatabase(row.Id);
    });
    return row;
}

std::vector<WT::RecordSetRow> FoundRecords::GetRange(int firstRow, int lastRow)
{
    std::vector<WT::RecordSetRow> rows;
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, GetCount() - 1); ++row)
        rows.push_back(GetRow(row));
    return rows;
}

int FoundRecords::Find(int startRow, int column, std::wstring_view text)
{
    const std::wstring wanted = Orvane::FoldText(text);
    for (int row = std::max(startRow, 0); row < GetCount(); ++row) {
        if (Orvane::FoldText(GetRow(row).*columnAt(column).text).starts_with(wanted))
            return row;
    }
    return -1;
}

void FoundRecords::Sort(int column, bool ascending)
{
    SortSpec spec;
    for (const Field field : columnAt(column).sortFields)
        spec.AppendField(field, ascending);
    const SortOrder order(spec.GetXML());

    // The library's sort, which compares the start of most keys in place, on several threads: making every
    // whole key and sorting them on one thread took four fifths of a search for a word in nearly all.
    // Records that have gone since the search have no key, which sorts first.
    const std::vector<std::uint32_t> sorted = SortPositions(m_ids, order, nullptr);
    std::vector<char> isSorted(m_ids.size());
    for (const std::uint32_t index : sorted)
        isSorted[index] = true;
    m_order.clear();
    for (std::uint32_t index = 0; index < m_ids.size(); ++index) {
        if (!isSorted[index])
            m_order.push_back(index);
    }
    m_order.insert(m_order.end(), sorted.begin(), sorted.end());

    // The document's own records, after the library's whose keys are equal, each placed by halving.
    const auto keyAt = [&](std::uint32_t index) {
        std::string key;
        read(index, [&](const RecordView& record) { key = order.keyOf(record); });
        return key;
    };
    struct Placed {
        std::size_t before; // Of the library's records.
        std::string key;
        std::uint32_t index;
        auto operator<=>(const Placed&) const = default;
    };
    std::vector<Placed> placed;
    for (std::size_t index = m_ids.size(); index < m_ids.size() + m_embedded.size(); ++index) {
        std::string key = keyAt(static_cast<std::uint32_t>(index));
        const auto place = std::ranges::upper_bound(m_order, key, {}, keyAt);
        placed.push_back({std::size_t(place - m_order.begin()), std::move(key), std::uint32_t(index)});
    }
    std::ranges::sort(placed);
    std::vector<std::uint32_t> merged;
    merged.reserve(m_order.size() + placed.size());
    auto next = placed.begin();
    for (std::size_t at = 0; at <= m_order.size(); ++at) {
        for (; next != placed.end() && next->before == at; ++next)
            merged.push_back(next->index);
        if (at < m_order.size())
            merged.push_back(m_order[at]);
    }
    m_order = std::move(merged);
    if (column == kLibraryColumn)
        groupByLibrary(ascending);
}

void FoundRecords::groupByLibrary(bool ascending)
{
    const auto comesFirst = [ascending](const std::wstring& a, const std::wstring& b) {
        return Orvane::CompareText(ascending ? a : b, ascending ? b : a, true) < 0;
    };
    std::map<std::wstring, std::vector<std::uint32_t>, decltype(comesFirst)> byLibrary(comesFirst);
    for (const std::uint32_t index : std::exchange(m_order, {}))
        byLibrary[GetDatabase({index})].push_back(index);
    for (const auto& [name, indexes] : byLibrary)
        m_order.insert(m_order.end(), indexes.begin(), indexes.end());
}

std::wstring FoundRecords::GetDatabase(WT::RecordID id)
{
    return id.number < m_ids.size() ? LibraryName(m_ids[id.number]) : wLocalString("Embedded Library");
}

CitedRecord FoundRecords::recordOf(WT::RecordID id) const
{
    Require(id.number < m_order.size(), Status::NotFound);
    return id.number < m_ids.size() ? CitedRecord::InLibrary(m_ids[id.number])
                                    : m_embedded[id.number - m_ids.size()];
}

void FoundRecords::read(std::size_t index, const std::function<void(const RecordView&)>& visit) const
{
    if (index >= m_ids.size()) {
        const CitedRecord& embedded = m_embedded[index - m_ids.size()];
        return visit(RecordView(embedded.number(), embedded.pack()));
    }
    const RecordId& id = m_ids[index];
    if (const Library* library = Library::Find(id.database);
        library && library->placeOf(id) != Place::Nowhere)
        visit(RecordView(id.number, library->records().bytesOf(id.number)));
}

} // namespace Engine
