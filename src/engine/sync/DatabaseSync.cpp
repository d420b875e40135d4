/*
 * Lets a sync client read the library's sync records and change them. GetItems copies the rows of
 * one status into a cursor, whose GetItem wraps the current row in an item, and the item's setters
 * write back to the library, each in a transaction of its own. Cursor and items hold copies, so a
 * later change in the library shows only after a new query. The purge and the refetch also move
 * the stored update numbers, which decide where a later sync starts.
 */
#include "engine/sync/DatabaseSync.h"

#include "engine/core/Guard.h"
#include "engine/store/SyncItems.h"
#include "engine/store/Transaction.h"
#include "engine/sync/SyncContext.h"

#include <QFileInfo>

#include <limits>
#include <set>

using Quillmark::IDatabaseSync;

namespace Engine {

namespace {

// Actions that GetItems leaves out of the changed items when they are a row's only ones and
// m_countAll is off.
constexpr unsigned kMarkers = SyncAction::Groups | SyncAction::ReadStatus | SyncAction::Rating;

class Item final : public CBaseObject<IDatabaseSync::ISyncItem> {
public:
    Item(Library& library, const SyncRow& row) : m_library(&library), m_row(row)
    {
        // The cast relies on the public and the engine's enum having the same values; GetItemByID
        // casts the other way.
        m_info.kind = static_cast<IDatabaseSync::SyncItemType>(row.item.kind);
        m_info.record = row.item.record;
        // Only groups and group sets pass their name on as the id. For other kinds it stays empty,
        // even if the row has a name.
        m_info.id = row.item.kind == SyncItemType::Group || row.item.kind == SyncItemType::GroupSet
                        ? row.item.name
                        : "";
        m_info.guid = row.guid;
        m_info.usn = row.usn;
        m_info.state = row.state;
        m_info.actions = row.actions;
        m_info.groupsChanged = row.groupsAt;
        m_info.readStatusChanged = row.readStatusAt;
        m_info.ratingChanged = row.ratingAt;
        m_info.trashChanged = row.trashAt;
    }

    const IDatabaseSync::SyncInfo& GetSyncInfo() const override { return m_info; }
    Status SetSyncInfo(unsigned flag) override
    {
        // The flag joins those in this item's copy of the state: 1 with flag 4 is stored as 5.
        return change([&](Transaction& transaction) {
            SyncItems::setState(transaction, m_row.item, m_info.state |= flag);
        });
    }
    Status SetState(unsigned flag) override
    {
        // Clears the flag, so state 5 with flag 4 becomes 1. An item that leaves its conflict is
        // also marked as changed in content, in the same transaction.
        return change([&](Transaction& transaction) {
            SyncItems::setState(transaction, m_row.item, m_info.state &= ~flag);
            if (flag & IDatabaseSync::kInConflict)
                SyncItems::markChanged(transaction, m_row.item, SyncAction::Content);
        });
    }
    Status ClearActions() override
    {
        return change([&](Transaction& transaction) {
            // Passing the row's own GUID and USN keeps both as they were read, so that only the
            // pending actions go.
            SyncItems::sent(transaction, m_row, m_row.guid, m_row.usn);
            m_info.actions = 0;
        });
    }
    Status RemoveSyncRecord() override
    {
        return change([&](Transaction& transaction) {
            SyncItems::forget(transaction, m_row.item);
            m_info.guid.clear();
        });
    }

private:
    Status change(const std::function<void(Transaction&)>& write)
    {
        // The commit is reached only when the write returned without throwing; a failure reaches
        // the caller as a Status.
        return Guard([&] {
            Transaction transaction(*m_library);
            write(transaction);
            transaction.commit();
        });
    }

    CBasePtr<Library> m_library;
    SyncRow m_row;
    IDatabaseSync::SyncInfo m_info;
};

class Cursor final : public CBaseObject<IDatabaseSync::ISyncItemCursor> {
public:
    Cursor(Library& library, std::vector<SyncRow> rows) : m_library(&library), m_rows(std::move(rows)) {}

    long GetCount() const override { return static_cast<long>(m_rows.size()); }
    bool IsEOF() const override { return m_at >= m_rows.size(); }
    void MoveNext() override
    {
        if (m_at < m_rows.size())
            ++m_at;
    }
    bool MoveTo(long index) override
    {
        // With three rows, 0 to 2 are accepted; a refused index leaves the position where it was.
        if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size())
            return false;
        m_at = static_cast<std::size_t>(index);
        return true;
    }
    CBasePtr<IDatabaseSync::ISyncItem> GetItem() const override
    {
        // Null past the end, and at once for an empty cursor. Each call makes a new item from the
        // row as first read, without what an earlier item's setters changed.
        return IsEOF() ? nullptr : CreateInstance<Item>(*m_library, m_rows[m_at]);
    }

private:
    CBasePtr<Library> m_library;
    std::vector<SyncRow> m_rows;
    std::size_t m_at = 0;
};

} // namespace

Status DatabaseSync::GetItems(SyncItemsStatus status, unsigned kinds, CBasePtr<ISyncItemCursor>& items)
{
    return Guard([&] {
        const SyncItems all(*m_library);
        std::vector<SyncRow> rows;
        switch (status) {
        case kNew: rows = all.fresh(kinds); break;
        case kSynced: rows = all.synced(kinds); break;
        case kChanged:
            rows = all.changed(kinds);
            // A row with only Groups and Rating is dropped, since nothing is left once the markers
            // are masked out; one that has a further action stays, markers included.
            if (!m_countAll)
                std::erase_if(rows, [](const SyncRow& row) { return (row.actions & ~kMarkers) == 0; });
            break;
        case kExpunged:
            // A tombstone has no library item behind it, so its row gets record 0 and an empty
            // name; the GUID and USN identify it.
            for (const SyncTombstone& gone : all.expunged(kinds))
                rows.push_back({{gone.kind, 0, ""}, gone.guid, gone.usn, kDeleted});
            break;
        case kConflict: rows = all.withState(kInConflict, kinds); break;
        case kResourcesPending: rows = all.withState(kPending, kinds); break;
        }
        items = CreateInstance<Cursor>(*m_library, std::move(rows));
    });
}

Status DatabaseSync::CountConflicts(long& count)
{
    return Guard([&] { count = static_cast<long>(SyncItems(*m_library).countConflicts()); });
}

Status DatabaseSync::GetItemByGuid(const std::string& guid, CBasePtr<ISyncItem>& item)
{
    return Guard([&] {
        const auto row = SyncItems(*m_library).byGuid(guid);
        // When nothing is found the caller's pointer is left as it was, since it is assigned only
        // after this check.
        Require(row.has_value(), Status::NotFound);
        item = CreateInstance<Item>(*m_library, *row);
    });
}

Status DatabaseSync::GetItemByID(SyncItemType kind, int record, const std::string& id,
                                 CBasePtr<ISyncItem>& item)
{
    return Guard([&] {
        const auto row = SyncItems(*m_library).of({static_cast<Engine::SyncItemType>(kind), record, id});
        Require(row.has_value(), Status::NotFound);
        item = CreateInstance<Item>(*m_library, *row);
    });
}

void DatabaseSync::SetBatchMode(bool on)
{
    m_library->sync().setBatchMode(on);
}

Status DatabaseSync::PurgeSyncState()
{
    return Guard([&] {
        // The tracker's data and the three stored numbers go in one transaction, so that no number
        // survives the records it belongs to.
        Transaction transaction(*m_library);
        SyncTracker::Purge(transaction);
        using enum OVServices::DatabaseProperty;
        for (const auto property : {ReferenceUsn, GroupSetUsn, GroupUsn})
            transaction.sql().run("DELETE FROM property WHERE id = ?", property);
        transaction.commit();
    });
}

Status DatabaseSync::FetchMissingFilesAgain()
{
    // Finds the synced files and figures that are gone from the disk, and sets the library's
    // number back so that the references owning them come in again.
    return Guard([&] {
        const SyncItems items(*m_library);
        const unsigned resources = static_cast<unsigned>(Engine::SyncItemType::File) |
                                   static_cast<unsigned>(Engine::SyncItemType::Figure);
        // A set, so that a reference missing several files is handled once.
        std::set<int> owners;
        for (const SyncRow& row : items.synced(resources)) {
            const auto link = LinkOf(*m_library, row.item);
            // An item without a link counts as missing too, as does a path that is now a folder.
            if (!link || !QFileInfo(m_library->dataFolder().fileOf(*link).qstring()).isFile())
                owners.insert(row.item.record);
        }
        // The maximum stands for no reference found, in which case the stored number isn't
        // touched.
        std::int64_t from = std::numeric_limits<std::int64_t>::max();
        SyncUsns usns;
        usns.load(*m_library);
        Transaction transaction(*m_library);
        // An owner without a GUID is passed over, as the server has no reference to send for it.
        for (const int record : owners)
            if (const auto reference = items.of({Engine::SyncItemType::Reference, record});
                reference && !reference->guid.empty()) {
                from = std::min(from, reference->usn);
                // Whatever number the server gives it, it is taken in again.
                SyncItems::setUsn(transaction, reference->item, 0);
            }
        // With owners at 120 and 95 and a stored number of 200, the number becomes 94, so that 95
        // is the first to come again. If the stored number is already below the lowest owner's,
        // that owner is still ahead and nothing moves. A USN of 0, as set above by an earlier
        // call, gives 0 and not -1.
        if (from != std::numeric_limits<std::int64_t>::max() && from <= usns.get(SyncUsns::Groups))
            usns.update(transaction, std::max<std::int64_t>(from - 1, 0));
        transaction.commit();
    });
}

} // namespace Engine
