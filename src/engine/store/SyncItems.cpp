/*
 * Queries and updates the tables that hold what sync knows: sync_item, sync_fields, sync_tombstone
 * and sync_gone. Reads go through the library's connection and turn rows of one fixed column list
 * into SyncRow values, while writes run in the caller's transaction and so are stored or undone
 * with it. An item is found by its record, kind and name together. A NULL guid makes it new, and
 * actions other than 0 on one with a GUID make it changed. The revision tells whether an item was
 * changed again between being read for sending and being reported as sent.
 */
#include "engine/store/SyncItems.h"

#include "engine/store/Transaction.h"

namespace Engine {

namespace {

// rowOf reads these columns by position, so the order here and the indexes there must change
// together. A missing checksum comes as -1, which no CRC-32 can be, as those run from 0 to
// 4294967295.
#define QM_SYNC_COLUMNS                                                                                      \
    "SELECT record, kind, name, coalesce(guid, ''), usn, state, actions, revision, changed_at, groups_at,"   \
    " read_status_at, rating_at, trash_at, coalesce(sent_guid, ''),"                                         \
    " coalesce(synced_checksum, -1) FROM sync_item "

// The values follow the order of SyncRow's fields, not that of the columns: columns 13 and 14, the
// sent GUID and the checksum, come before the times in 8 to 12.
SyncRow rowOf(const Rows& rows)
{
    return {{static_cast<SyncItemType>(rows.integer(1)), static_cast<int>(rows.integer(0)),
             std::string(rows.text(2))},
            std::string(rows.text(3)),
            rows.integer(4),
            static_cast<unsigned>(rows.integer(5)),
            static_cast<unsigned>(rows.integer(6)),
            rows.integer(7),
            std::string(rows.text(13)),
            rows.integer(14) < 0 ? std::nullopt : std::optional(static_cast<std::uint32_t>(rows.integer(14))),
            rows.integer(8),
            rows.integer(9),
            rows.integer(10),
            rows.integer(11),
            rows.integer(12)};
}

std::vector<SyncRow> all(Rows rows)
{
    std::vector<SyncRow> found;
    while (rows.next())
        found.push_back(rowOf(rows));
    return found;
}

} // namespace

// The default limit of -1 means no limit to SQLite, and the default `after` of -1 lets in record
// 0, where groups and sets are. The limit counts items, whereas `after` passes over whole records.
std::vector<SyncRow> SyncItems::fresh(unsigned kinds, std::int64_t most, int after) const
{
    // Groups and sets belong to no record: those are found without passing the new references.
    constexpr unsigned kOfRecords = static_cast<unsigned>(SyncItemType::Reference) |
                                    static_cast<unsigned>(SyncItemType::Figure) |
                                    static_cast<unsigned>(SyncItemType::File);
    // A mask that has any record's kind in it takes the general query below, which finds groups
    // and sets too. Here `after` plays no part.
    if (!(kinds & kOfRecords))
        return all(m_library.sql().query(QM_SYNC_COLUMNS "WHERE record = 0 AND guid IS NULL AND kind & ?"
                                                         " ORDER BY record, kind, name LIMIT ?",
                                         kinds, most));
    return all(m_library.sql().query(QM_SYNC_COLUMNS "WHERE guid IS NULL AND kind & ? AND record > ?"
                                                     " ORDER BY record, kind, name LIMIT ?",
                                     kinds, after, most));
}

// SQLite would take the index of GUIDs for "guid IS NOT NULL", which holds every synced item, where the
// index of changed ones holds only those.
#define QM_CHANGED "INDEXED BY sync_item_changed WHERE guid IS NOT NULL AND actions != 0 AND NOT state & 2"

// The 2 in QM_CHANGED is SyncState::Conflict, and NOT applies to the whole of state & 2: an item
// of state 4 is found, one of state 6 is not. INDEXED BY makes the statement fail if the index
// can't serve it, so the condition and the index must be changed together.
std::vector<SyncRow> SyncItems::changed(unsigned kinds, std::int64_t most, int after) const
{
    return all(m_library.sql().query(QM_SYNC_COLUMNS QM_CHANGED " AND kind & ? AND record > ?"
                                                                " ORDER BY record, kind, name LIMIT ?",
                                     kinds, after, most));
}

// The limits stand inside the subqueries, so that counting stops early. With a `most` of 100, 250
// new items, 30 changed ones and no tombstones give 130. No item is counted twice, as a new one
// has no GUID and a changed one has.
std::int64_t SyncItems::countChanges(Connection& sql, std::int64_t most)
{
    const ReadLock lock(sql);
    return sql.integer("SELECT count(*) FROM (SELECT 1 FROM sync_item INDEXED BY sync_item_unsent"
                       " WHERE guid IS NULL LIMIT ?)",
                       most)
               .value_or(0) +
           sql.integer("SELECT count(*) FROM (SELECT 1 FROM sync_item " QM_CHANGED " LIMIT ?)", most)
               .value_or(0) +
           sql.integer("SELECT count(*) FROM (SELECT 1 FROM sync_tombstone LIMIT ?)", most).value_or(0);
}

// Looks at the same three sources as countChanges, but each EXISTS ends at its first row. Items in
// conflict don't count here either.
bool SyncItems::hasChanges() const
{
    return m_library.sql()
               .integer("SELECT EXISTS (SELECT 1 FROM sync_item WHERE guid IS NULL) OR EXISTS (SELECT 1 FROM "
                        "sync_item " QM_CHANGED ") OR EXISTS (SELECT 1 FROM sync_tombstone)")
               .value_or(0) != 0;
}

// Tombstones are not asked: a library whose only synced item has been deleted answers no.
bool SyncItems::anyOnServer() const
{
    return m_library.sql()
               .integer(
                   "SELECT EXISTS (SELECT 1 FROM sync_item WHERE guid IS NOT NULL) OR EXISTS (SELECT 1 FROM "
                   "sync_item WHERE guid IS NULL AND sent_guid IS NOT NULL)")
               .value_or(0) != 0;
}

// Sorted by kind first, unlike the other lists. An item in conflict is among these if its actions
// are 0; with actions to send it is neither here nor in `changed`.
std::vector<SyncRow> SyncItems::synced(unsigned kinds) const
{
    return all(m_library.sql().query(
        QM_SYNC_COLUMNS "WHERE guid IS NOT NULL AND actions = 0 AND kind & ? ORDER BY kind, record, name",
        kinds));
}

// One common bit is enough: an item of state 6 is found by a mask of 2 as well as by one of 4.
std::vector<SyncRow> SyncItems::withState(unsigned state, unsigned kinds) const
{
    return all(m_library.sql().query(
        QM_SYNC_COLUMNS "WHERE state != 0 AND state & ? AND kind & ? ORDER BY record, kind, name", state,
        kinds));
}

std::int64_t SyncItems::countConflicts() const
{
    // The query runs only when the library calls the function that it is given. Its condition has
    // to stay that of withState for the two to agree.
    return m_library.conflictCount([&] {
        return m_library.sql()
            .integer("SELECT count(*) FROM sync_item WHERE state != 0 AND state & ? AND kind & ?",
                     SyncState::Conflict, static_cast<unsigned>(SyncItemType::Reference))
            .value_or(0);
    });
}

std::vector<SyncTombstone> SyncItems::expunged(unsigned kinds) const
{
    // The oldest deletion comes first, and the GUID settles the order of those with the same time.
    std::vector<SyncTombstone> found;
    for (Rows rows = m_library.sql().query(
             "SELECT guid, kind, usn FROM sync_tombstone WHERE kind & ? ORDER BY deleted_at, guid", kinds);
         rows.next();)
        found.push_back(
            {std::string(rows.text(0)), static_cast<SyncItemType>(rows.integer(1)), rows.integer(2)});
    return found;
}

bool SyncItems::isExpunged(std::string_view guid) const
{
    // An empty GUID is how SyncRow gives a NULL one, so a new item's can be passed here and to the
    // lookups below, and finds nothing.
    return !guid.empty() && m_library.sql()
                                .integer("SELECT EXISTS (SELECT 1 FROM sync_tombstone WHERE guid = ?)", guid)
                                .value_or(0);
}

std::optional<SyncRow> SyncItems::byGuid(std::string_view guid) const
{
    if (guid.empty())
        return std::nullopt;
    Rows rows = m_library.sql().query(QM_SYNC_COLUMNS "WHERE guid = ?", guid);
    return rows.next() ? std::optional(rowOf(rows)) : std::nullopt;
}

std::optional<SyncRow> SyncItems::bySentGuid(std::string_view guid) const
{
    if (guid.empty())
        return std::nullopt;
    // An item keeps its sent_guid after `sent` has given it a GUID, so the test for NULL is what
    // leaves out those whose answer came.
    Rows rows = m_library.sql().query(QM_SYNC_COLUMNS "WHERE guid IS NULL AND sent_guid = ?", guid);
    return rows.next() ? std::optional(rowOf(rows)) : std::nullopt;
}

std::optional<SyncRow> SyncItems::of(const SyncItem& item) const
{
    Rows rows = m_library.sql().query(QM_SYNC_COLUMNS "WHERE record = ? AND kind = ? AND name = ?",
                                      item.record, item.kind, item.name);
    return rows.next() ? std::optional(rowOf(rows)) : std::nullopt;
}

void SyncItems::identify(Transaction& transaction, const SyncItem& item, std::string_view guid,
                         std::int64_t usn)
{
    // Another item may have had the GUID: a server's item is one of the library's.
    transaction.sql().run(
        "UPDATE sync_item SET guid = NULL WHERE guid = ? AND NOT (record = ? AND kind = ? AND name = ?)",
        guid, item.record, item.kind, item.name);
    // A new row starts with nothing to send. One that is there keeps its actions, state and times,
    // so an item with unsent changes moves from `fresh` to `changed`.
    transaction.sql().run("INSERT INTO sync_item (record, kind, name, guid, usn, actions, changed_at)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)"
                          " ON CONFLICT DO UPDATE SET guid = ?4, usn = ?5",
                          item.record, item.kind, item.name, guid, usn);
}

// Moving the number on also puts the sums of setSentSums out of use, since sentSums compares the
// number that they were kept with.
void SyncItems::setUsn(Transaction& transaction, const SyncItem& item, std::int64_t usn)
{
    transaction.sql().run("UPDATE sync_item SET usn = ? WHERE record = ? AND kind = ? AND name = ?", usn,
                          item.record, item.kind, item.name);
}

// As long as the item has no GUID of its own, this one lets bySentGuid find it and lets
// SyncTracker::deleted leave a tombstone for it.
void SyncItems::setSentGuid(Transaction& transaction, const SyncItem& item, std::string_view guid)
{
    transaction.sql().run("UPDATE sync_item SET sent_guid = ? WHERE record = ? AND kind = ? AND name = ?",
                          guid, item.record, item.kind, item.name);
}

// `row` must be the one read before the upload. If it was read at revision 5 and an edit has since
// made that 6, all actions stay to be sent and the checksum becomes NULL, which is also what a
// missing checksum (-1) gives. The 4 is SyncState::ResourcesPending; a conflict bit stays.
void SyncItems::sent(Transaction& transaction, const SyncRow& row, std::string_view guid, std::int64_t usn,
                     std::optional<std::uint32_t> checksum)
{
    // Bytes written while they went may or may not have gone with them.
    transaction.sql().run(
        "UPDATE sync_item SET guid = ?1, usn = ?2, actions = CASE WHEN revision = ?3 THEN 0 ELSE actions END,"
        " state = state & ~4, synced_checksum = CASE WHEN revision = ?3 AND ?7 >= 0 THEN ?7 END"
        " WHERE record = ?4 AND kind = ?5 AND name = ?6",
        guid, usn, row.revision, row.item.record, row.item.kind, row.item.name,
        checksum ? static_cast<std::int64_t>(*checksum) : std::int64_t(-1));
}

void SyncItems::setSyncedChecksum(Transaction& transaction, const SyncItem& item, std::uint32_t checksum)
{
    // Widened to 64 bits, since a checksum above 2147483647 would be negative as a signed 32-bit
    // number, and rowOf takes a negative one for none.
    transaction.sql().run(
        "UPDATE sync_item SET synced_checksum = ? WHERE record = ? AND kind = ? AND name = ?",
        static_cast<std::int64_t>(checksum), item.record, item.kind, item.name);
}

std::string SyncItems::fieldSums(const SyncItem& item) const
{
    // The loop serves as an `if` that keeps the query in scope: it returns at the first row.
    // Without a row the answer is empty, just as for empty sums.
    for (Rows rows = m_library.sql().query("SELECT sums FROM sync_fields WHERE record = ?", item.record);
         rows.next();)
        return std::string(rows.text(0));
    return {};
}

void SyncItems::setFieldSums(Transaction& transaction, const SyncItem& item, std::string_view sums)
{
    transaction.sql().run("INSERT OR REPLACE INTO sync_fields VALUES (?, ?)", item.record, Blob{sums});
    transaction.sql().run("DELETE FROM sync_fields WHERE record = ?", -item.record);
}

// A synced reference's sums as sent lie under the negative of its number, which no record has and which
// nothing else reads, after the update number that it went from: an answer stored or a server's copy taken
// moves it on, as does any that a program which keeps none of them stores.
void SyncItems::setSentSums(Transaction& transaction, const SyncRow& row, std::string_view sums)
{
    if (row.guid.empty())
        return setFieldSums(transaction, row.item, sums);
    // The number goes in front as eight bytes, the lowest first whatever the machine's own order:
    // 258 gives 2, 1 and six zeros.
    std::string kept(sizeof(std::uint64_t), '\0');
    for (std::size_t byte = 0; byte < kept.size(); ++byte)
        kept[byte] = static_cast<char>((static_cast<std::uint64_t>(row.usn) >> (8 * byte)) & 0xff);
    kept += sums;
    transaction.sql().run("INSERT OR REPLACE INTO sync_fields VALUES (?, ?)", -row.item.record, Blob{kept});
}

std::string SyncItems::sentSums(const SyncRow& row) const
{
    if (row.guid.empty())
        return {};
    for (Rows rows = m_library.sql().query("SELECT sums FROM sync_fields WHERE record = ?", -row.item.record);
         rows.next();) {
        // The view points into the current row of the query, so what is returned is copied out of
        // it while `rows` still stands.
        const std::string_view kept = rows.text(0);
        if (kept.size() < sizeof(std::uint64_t))
            return {};
        std::uint64_t usn = 0;
        // Without the cast to unsigned char, a byte from 128 up could be extended with its sign
        // and set all the higher bits of the number.
        for (std::size_t byte = 0; byte < sizeof(usn); ++byte)
            usn |= static_cast<std::uint64_t>(static_cast<unsigned char>(kept[byte])) << (8 * byte);
        // Sums kept at number 40 no longer count once the row is at 41. They are passed over here,
        // not deleted.
        if (usn != static_cast<std::uint64_t>(row.usn))
            return {};
        return std::string(kept.substr(sizeof(usn)));
    }
    return {};
}

// Replaces the whole state: to set a conflict and keep ResourcesPending, pass both bits, 6.
void SyncItems::setState(Transaction& transaction, const SyncItem& item, unsigned state)
{
    if (state & SyncState::Conflict)
        transaction.flagsConflicts();
    transaction.sql().run("UPDATE sync_item SET state = ? WHERE record = ? AND kind = ? AND name = ?", state,
                          item.record, item.kind, item.name);
}

// An item without a GUID is still among the `fresh` ones afterwards, as those are chosen without
// regard to actions.
void SyncItems::asOnTheServer(Transaction& transaction, const SyncItem& item)
{
    transaction.sql().run("UPDATE sync_item SET actions = 0 WHERE record = ? AND kind = ? AND name = ?",
                          item.record, item.kind, item.name);
}

// Makes no row for an item that has none, unlike SyncTracker::changed. The revision moves on even
// if the actions were set already, so that an upload under way doesn't clear them in `sent`. With
// max, a clock that was set back can't lower the time.
void SyncItems::markChanged(Transaction& transaction, const SyncItem& item, unsigned actions)
{
    transaction.sql().run("UPDATE sync_item SET actions = actions | ?, revision = revision + 1,"
                          " changed_at = max(changed_at, ?) WHERE record = ? AND kind = ? AND name = ?",
                          actions, transaction.nowMilliseconds(), item.record, item.kind, item.name);
}

void SyncItems::forget(Transaction& transaction, const SyncItem& item)
{
    transaction.sql().run(
        "UPDATE sync_item SET guid = NULL, sent_guid = NULL, usn = 0, state = 0, actions = actions | 1,"
        " revision = revision + 1, synced_checksum = NULL WHERE record = ? AND kind = ? AND name = ?",
        item.record, item.kind, item.name);
    // Sums belong to the reference, under its number and the negative of it. A file or figure of
    // the same record must leave them alone when it is forgotten.
    if (item.kind == SyncItemType::Reference)
        transaction.sql().run("DELETE FROM sync_fields WHERE record IN (?1, -?1)", item.record);
}

void SyncItems::forgetTombstone(Transaction& transaction, std::string_view guid)
{
    transaction.sql().run("DELETE FROM sync_tombstone WHERE guid = ?", guid);
}

// Leaves the tombstone in place; forgetTombstone removes that.
void SyncItems::noteGone(Transaction& transaction, std::string_view guid)
{
    transaction.sql().run("INSERT OR IGNORE INTO sync_gone VALUES (?)", guid);
}

// Asking uses the note up, so a second call for the same GUID answers false. changes() tells of
// the connection's latest INSERT, UPDATE or DELETE, so no other write may come between the two
// statements.
bool SyncItems::cameBack(Transaction& transaction, std::string_view guid)
{
    transaction.sql().run("DELETE FROM sync_gone WHERE guid = ?", guid);
    return transaction.sql().integer("SELECT changes()").value_or(0) > 0;
}

#undef QM_CHANGED
#undef QM_SYNC_COLUMNS

} // namespace Engine
