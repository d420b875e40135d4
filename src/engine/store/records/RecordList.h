#pragma once

#include "services/IRecordList.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Engine {

// A bit for each number of one library's records, for telling which of many ids a large list holds: a list
// sorted afresh and the million records that a search found had each looked up in the other's table, or by
// halving, every look-up missing the processor's caches, which took as long as the search. The bits of a
// million lie in 125 KB.
class NumberSet {
public:
    // None when the ids are of several libraries, or their numbers far more than they are.
    static std::optional<NumberSet> Of(std::span<const RecordId> ids)
    {
        std::optional<NumberSet> set = roomFor(ids);
        if (set)
            for (const RecordId& id : ids)
                set->insert(id);
        return set;
    }

    // The ids in their order without repeats, nor any that names no record; none where Of gives none.
    static std::optional<std::vector<RecordId>> Distinct(std::span<const RecordId> ids)
    {
        std::optional<NumberSet> set = roomFor(ids);
        if (!set)
            return std::nullopt;
        std::vector<RecordId> distinct;
        distinct.reserve(ids.size());
        for (const RecordId& id : ids)
            if (id && set->insert(id))
                distinct.push_back(id);
        return distinct;
    }

    bool contains(const RecordId& id) const
    {
        return id.database == m_database && id.number >= 0 && id.number <= m_highest &&
               (m_bits[std::size_t(id.number) / 64] >> (id.number % 64) & 1);
    }

private:
    static std::optional<NumberSet> roomFor(std::span<const RecordId> ids)
    {
        if (ids.empty())
            return std::nullopt;
        const auto [lowest, highest] = std::ranges::minmax(ids, {}, &RecordId::number);
        if (lowest.number < 0 || std::size_t(highest.number) > 64 * ids.size() ||
            std::ranges::any_of(ids, [&](const RecordId& id) { return id.database != ids.front().database; }))
            return std::nullopt;
        return NumberSet(ids.front().database, highest.number);
    }

    // Whether it is new.
    bool insert(const RecordId& id)
    {
        std::uint64_t& word = m_bits[std::size_t(id.number) / 64];
        const std::uint64_t bit = std::uint64_t(1) << (id.number % 64);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }

    NumberSet(OVServices::DatabaseKey database, int highest)
        : m_database(database), m_highest(highest), m_bits(std::size_t(highest) / 64 + 1)
    {
    }

    OVServices::DatabaseKey m_database;
    int m_highest;
    std::vector<std::uint64_t> m_bits;
};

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
    // where few leave a list that ascends. With `taken`, those that left go there, in the list's order.
    void remove(const IRecordList& records, std::vector<RecordId>* taken = nullptr);
    // The same told by a set, which many lists share.
    void remove(const NumberSet& set, std::vector<RecordId>* taken = nullptr);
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
    void removeWhere(const Unwanted& unwanted, std::vector<RecordId>* taken = nullptr);
    // With `ascending`, the caller knows that they ascend.
    void assign(std::vector<RecordId> ids, bool ascending = false);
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
