#pragma once

#include "citation/IRecordSet.h"
#include "engine/automation/CitedRecord.h"

#include <memory>

class SortSpec;

namespace Engine {

class SortOrder;

// What a search of the add-in found: ids of libraries' records, then records that only the document has. A
// row is read when it is asked for; that of a record which has gone since is empty. Sorted in an order that
// begins as the library's kept one does, the found records take their places from it, and only the rows asked
// for are put in order among the records that it leaves alike.
class FoundRecords final : public CBaseObject<WT::IRecordSet> {
public:
    FoundRecords(std::vector<RecordId> ids, std::vector<CitedRecord> embedded);
    ~FoundRecords() override;

    WT::RecordSetRow GetRow(int row) override;
    std::vector<WT::RecordSetRow> GetRange(int firstRow, int lastRow) override;
    int Find(int startRow, int column, std::wstring_view text) override;
    void Sort(int column, bool ascending) override;
    int GetCount() override { return static_cast<int>(m_order.size()); }
    std::wstring GetDatabase(WT::RecordID id) override;
    WT::Citation GetCitation(WT::RecordID id) override { return recordOf(id).citation(); }
    std::vector<CStyledString> GetPreview(WT::RecordID id) override { return recordOf(id).preview(); }
    WT::Figure GetFigure(WT::RecordID id) override { return recordOf(id).figure(); }

private:
    struct Runs;

    // Reads the records' keys, on several threads. Those that have gone since the search come last.
    void sortAll(const SortOrder& order);
    // Whether the found records were placed in the order that their one library keeps, which `order` begins
    // with; the rows in runs that its leading keys leave alike are then put in order by `settle`.
    bool narrowKeptOrder(const SortSpec& spec);
    // Puts the rows up to `row` in their places.
    void settle(std::size_t row);
    void groupByLibrary(bool ascending);
    CitedRecord recordOf(WT::RecordID id) const;
    // Calls `visit` unless the record has gone.
    void read(std::size_t index, const std::function<void(const RecordView&)>& visit) const;

    // A RecordID is an index into these two, taken as one list.
    std::vector<RecordId> m_ids;
    std::vector<CitedRecord> m_embedded;
    std::vector<std::uint32_t> m_order;
    std::unique_ptr<Runs> m_runs; // Unless every row is in its place.
};

} // namespace Engine
