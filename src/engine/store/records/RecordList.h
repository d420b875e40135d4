#pragma once

#include "services/IRecordList.h"

#include <functional>
#include <vector>

namespace Engine {

// A list in memory. While its ids ascend, as the library and its groups mostly hold them, one is found by
// halving, without a table; otherwise the first few are found by going through the list, and the table that
// finds an id is made once that, or the halving, has taken more steps than making the table would. Many ids
// are picked out of another list, as an intersection or a difference does, by a bit for each number of the
// other's records.
class RecordList final : public CBaseObject<OVServices::IRecordList> {
public:
    // The ids must all differ.
    explicit RecordList(std::vector<RecordId> ids = {});

    void add(std::span<const RecordId> ids);
    // Into their places, where some go among the ids of a list that ascends, which it goes on doing;
    // otherwise as add.
    void addInOrder(std::span<const RecordId> ids);
    void removeIf(const std::function<bool(const RecordId&)>& unwanted);
    // Those that `records` hold, told by a bit for each number where both are many, and found by halving
    // where few leave a list that ascends.
    void remove(const IRecordList& records);
    // Grows with each change, so that what is made from the list knows when to be made again.
    std::uint64_t changeCount() const { return m_changeCount; }

    int GetCount() const override { return static_cast<int>(m_ids.size()); }
    RecordId GetRecordID(int index) const override;
    std::span<const RecordId> GetRecordIDs() const override { return m_ids; }
    std::optional<int> IndexOf(const RecordId& id) const override;
    bool Contains(const RecordId& id) const override { return IndexOf(id).has_value(); }
    // Whether IndexOf finds an id without going through the list: it ascends, or has its table.
    bool findsWithoutAPass() const { return m_ascending || !m_slots.empty(); }
    Status GetDatabase(const RecordId& id, CBasePtr<OVServices::IDatabase>& database) const override;

    Status AddRecord(const RecordId& id) override;
    Status AddRecords(const IRecordList& records) override;
    Status RemoveRecord(const RecordId& id) override;
    Status RemoveRecords(const IRecordList& records) override;
    Status RemoveAll() override;
    Status ReplaceRecords(const IRecordList& records) override;

    CBasePtr<IRecordList> Copy() const override;
    CBasePtr<IRecordList> CopyRange(int first, int count) const override;
    CBasePtr<IRecordList> Union(const IRecordList& other) const override;
    CBasePtr<IRecordList> Intersection(const IRecordList& other) const override;
    CBasePtr<IRecordList> Difference(const IRecordList& other) const override;

private:
    template <class Wanted>
    std::vector<RecordId> select(const Wanted& wanted) const;
    template <class Unwanted>
    void removeWhere(const Unwanted& unwanted);
    void assign(std::vector<RecordId> ids);
    // Of an ascending list with no table.
    std::optional<int> halve(const RecordId& id) const;
    // Makes the table, with room for so many ids.
    void index(std::size_t capacity) const;
    // The slot that holds the id's position, or the free one where it would go.
    int& slotOf(const RecordId& id) const;

    std::vector<RecordId> m_ids;
    bool m_ascending = true;
    mutable std::size_t m_finger = 0; // Where halving found the last one.
    mutable std::size_t m_steps = 0;  // Those that finding ids took since the list last changed.
    mutable std::vector<int> m_slots; // Open addressing; empty while there is no table.
    std::uint64_t m_changeCount = 0;
};

std::vector<RecordId> IdsOf(OVServices::DatabaseKey database, std::span<const int> numbers);

} // namespace Engine
