#include "engine/automation/FoundRecords.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/query/SortOrder.h"
#include "engine/store/records/LibrarySort.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextCase.h"

#include <limits>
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

// The rows from `settled` on are in the order of the leading keys, and those that these leave alike are yet
// to be put in order among themselves, up to `end`, after which come the records that have gone.
struct FoundRecords::Runs {
    Runs(const std::string& leadingXml, const std::string& wholeXml, std::size_t end)
        : leading(leadingXml), wholeXml(wholeXml), whole(wholeXml), end(end)
    {
    }

    const SortOrder leading;
    const std::string wholeXml;
    const SortOrder whole;
    const std::size_t end;
    std::size_t settled = 0;
};

FoundRecords::FoundRecords(std::vector<RecordId> ids, std::vector<CitedRecord> embedded)
    : m_ids(std::move(ids)), m_embedded(std::move(embedded)), m_order(m_ids.size() + m_embedded.size())
{
    std::iota(m_order.begin(), m_order.end(), 0);
}

FoundRecords::~FoundRecords() = default;

WT::RecordSetRow FoundRecords::GetRow(int rowNumber)
{
    Require(rowNumber >= 0 && rowNumber < GetCount(), Status::NotFound);
    settle(static_cast<std::size_t>(rowNumber));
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
    // Sorting a million found records took twice as long as finding them, most of it making their keys.
    if (narrowKeptOrder(spec))
        return;
    sortAll(SortOrder(spec.GetXML()));
    if (column == kLibraryColumn)
        groupByLibrary(ascending);
}

void FoundRecords::sortAll(const SortOrder& order)
{
    m_runs.reset();
    // The library's sort, which compares the start of most keys in place, on several threads: making every
    // whole key and sorting them on one thread took four fifths of a search for a word in nearly all.
    const std::vector<std::uint32_t> sorted = SortPositions(m_ids, order, nullptr);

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
        const auto place = std::ranges::upper_bound(sorted, key, {}, keyAt);
        placed.push_back({std::size_t(place - sorted.begin()), std::move(key), std::uint32_t(index)});
    }
    std::ranges::sort(placed);
    m_order.clear();
    auto next = placed.begin();
    for (std::size_t at = 0; at <= sorted.size(); ++at) {
        for (; next != placed.end() && next->before == at; ++next)
            m_order.push_back(next->index);
        if (at < sorted.size())
            m_order.push_back(sorted[at]);
    }

    // Records that have gone since the search have no key, and read as empty rows: they come last.
    std::vector<char> isSorted(m_ids.size());
    for (const std::uint32_t index : sorted)
        isSorted[index] = true;
    for (std::uint32_t index = 0; index < m_ids.size(); ++index) {
        if (!isSorted[index])
            m_order.push_back(index);
    }
}

bool FoundRecords::narrowKeptOrder(const SortSpec& spec)
{
    if (m_ids.empty() || !m_embedded.empty())
        return false;
    const OVServices::DatabaseKey database = m_ids.front().database;
    Library* library = Library::Find(database);
    // Picking them out costs what the library's records do, sorting them what they do: at a million, 8 to
    // 14 ms against 7 to 11 ms for 773 records and 111 to 155 ms for 140,000.
    constexpr std::size_t kShareWorthPicking = 64;
    if (!library || !library->isOpen() ||
        m_ids.size() * kShareWorthPicking <
            static_cast<std::size_t>(library->records().count(Place::Library)) ||
        !std::ranges::all_of(m_ids, [&](const RecordId& id) { return id.database == database; }))
        return false;
    const std::optional<std::string> keptXml = library->property(OVServices::DatabaseProperty::LibrarySort);
    SortSpec kept(SIZE_MAX);
    if (!keptXml || !kept.SetXML(*keptXml))
        return false;
    const SortOrder keptOrder(*keptXml);
    if (!library->sort().keeps(keptOrder))
        return false;

    // The leading keys that both share, the kept ones in one direction, which may be the other way.
    const auto& keptKeys = kept.keys();
    const auto& keys = spec.keys();
    std::size_t shared = 0;
    while (shared < std::min(keptKeys.size(), keys.size()) && keptKeys[shared].field == keys[shared].field &&
           keptKeys[shared].ascending == keptKeys.front().ascending)
        ++shared;
    if (shared == 0)
        return false;
    SortSpec leading(SIZE_MAX), keptLeading(SIZE_MAX);
    leading.setLocale(spec.locale());
    keptLeading.setLocale(kept.locale());
    for (std::size_t key = 0; key < shared; ++key) {
        leading.AppendField(keys[key].field);
        keptLeading.AppendField(keptKeys[key].field);
    }
    if (SortOrder(leading.GetXML()).fingerprint() != SortOrder(keptLeading.GetXML()).fingerprint())
        return false;

    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> indexOf(static_cast<std::size_t>(library->records().lastNumber()) + 1, kNone);
    for (std::uint32_t index = 0; index < m_ids.size(); ++index) {
        const auto number = static_cast<std::size_t>(m_ids[index].number);
        if (number >= indexOf.size() || indexOf[number] != kNone)
            return false;
        indexOf[number] = index;
    }
    std::vector<std::uint32_t> order;
    order.reserve(m_ids.size());
    for (const RecordId& id : library->sort().sorted(keptOrder, nullptr)) {
        if (const auto number = static_cast<std::size_t>(id.number); number < indexOf.size()) {
            if (const std::uint32_t index = std::exchange(indexOf[number], kNone); index != kNone)
                order.push_back(index);
        }
    }
    if (keptKeys.front().ascending != keys.front().ascending)
        std::ranges::reverse(order);
    const std::size_t present = order.size();
    for (std::uint32_t index = 0; index < m_ids.size(); ++index) {
        if (indexOf[static_cast<std::size_t>(m_ids[index].number)] == kNone)
            continue;
        if (library->placeOf(m_ids[index]) != Place::Nowhere)
            return false; // In the Trash or damaged, which the kept order leaves out.
        order.push_back(index);
    }
    m_order = std::move(order);
    m_runs = std::make_unique<Runs>(leading.GetXML(), spec.GetXML(), present);
    return true;
}

void FoundRecords::settle(std::size_t row)
{
    // A longer run is sorted with all the rest, on several threads.
    constexpr std::size_t kLongestRun = 4'096;
    struct Keyed {
        std::string key;
        std::uint32_t index; // Equal keys keep the order of the search.
        auto operator<=>(const Keyed&) const = default;
    };
    while (m_runs && m_runs->settled <= row && m_runs->settled < m_runs->end) {
        Runs& runs = *m_runs;
        std::vector<Keyed> run;
        std::string first;
        std::size_t end = runs.settled;
        for (; end < runs.end; ++end) {
            std::string leading, whole;
            read(m_order[end], [&](const RecordView& record) {
                leading = runs.leading.keyOf(record);
                whole = runs.whole.keyOf(record);
            });
            if (end == runs.settled)
                first = leading;
            else if (leading != first)
                break;
            if (run.size() == kLongestRun)
                return sortAll(SortOrder(runs.wholeXml));
            run.push_back({std::move(whole), m_order[end]});
        }
        std::ranges::sort(run);
        std::ranges::transform(run, m_order.begin() + static_cast<std::ptrdiff_t>(runs.settled),
                               &Keyed::index);
        runs.settled = end;
    }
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
