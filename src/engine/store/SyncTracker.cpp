#include "engine/store/SyncTracker.h"

#include "engine/core/Guard.h"
#include "engine/store/Transaction.h"

#include <algorithm>

namespace Engine {

// What is tracked is what a member who may only read a shared library can't do; the sync stores the
// server's changes in batch mode.
void SyncTracker::requireMember(const Transaction& transaction) const
{
    Require(m_batchMode || !transaction.library().isMemberReadOnly(), Status::DatabaseReadOnly);
}

void SyncTracker::changed(Transaction& transaction, const SyncItem& item, unsigned actions) const
{
    requireMember(transaction);
    if (m_batchMode)
        actions = 0;
    const auto timeIf = [&](unsigned bits) { return actions & bits ? transaction.nowMilliseconds() : 0; };
    transaction.sql().run(
        "INSERT INTO sync_item (record, kind, name, actions, changed_at, groups_at, read_status_at, "
        "rating_at, trash_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT DO UPDATE SET actions = actions | ?4,"
        " revision = revision + (?4 != 0),"
        " changed_at = max(changed_at, ?5), groups_at = max(groups_at, ?6), read_status_at = "
        "max(read_status_at, ?7),"
        " rating_at = max(rating_at, ?8), trash_at = max(trash_at, ?9)",
        item.record, item.kind, item.name, actions, timeIf(~0u), timeIf(SyncAction::Groups),
        timeIf(SyncAction::ReadStatus), timeIf(SyncAction::Rating), timeIf(SyncAction::Trash));
}

void SyncTracker::referencesChanged(Transaction& transaction,
                                    std::span<const std::array<std::int64_t, 2>> changes) const
{
    if (changes.empty())
        return;
    requireMember(transaction);
    // The statements below would note only once a record that comes twice; the callers give each once, in
    // order.
    const bool ascending = std::ranges::adjacent_find(changes, [](const auto& one, const auto& next) {
                               return one[0] >= next[0];
                           }) == changes.end();
    if (m_batchMode || !ascending) {
        for (const auto& [number, actions] : changes)
            changed(transaction, {SyncItemType::Reference, int(number)}, unsigned(actions));
        return;
    }
    NoteReferences(transaction.sql(), transaction.nowMilliseconds(), changes);
}

namespace {

// What noting references sets in the items that are there, and which items. Of the times, only those that
// the actions change are set where the actions change no other: one whose action it lacks is set to the
// greater of itself and zero, which it is.
#define QM_NOTE_CONTENT                                                                                      \
    "UPDATE OR FAIL sync_item SET actions = actions | ?2, revision = revision + (?2 != 0),"                  \
    " changed_at = iif(?3 > changed_at, ?3, changed_at)"
#define QM_NOTE_TIMES                                                                                        \
    ", groups_at = iif(?4 > groups_at, ?4, groups_at), read_status_at = iif(?5 > read_status_at, ?5,"        \
    " read_status_at), rating_at = iif(?6 > rating_at, ?6, rating_at), trash_at = iif(?7 > trash_at, ?7,"    \
    " trash_at)"
#define QM_NOTE_LISTED                                                                                       \
    " WHERE kind = ?1 AND name = '' AND record IN (SELECT first FROM number_pairs(?8) WHERE second = ?2)"
#define QM_NOTE_RANGE " WHERE kind = ?1 AND name = '' AND record BETWEEN ?8 AND ?9"

// By whether the actions change other times, and whether the items are a range.
constexpr Sql kNotes[2][2] = {
    {QM_NOTE_CONTENT QM_NOTE_LISTED, QM_NOTE_CONTENT QM_NOTE_RANGE},
    {QM_NOTE_CONTENT QM_NOTE_TIMES QM_NOTE_LISTED, QM_NOTE_CONTENT QM_NOTE_TIMES QM_NOTE_RANGE},
};

constexpr unsigned kOtherTimes =
    SyncAction::Groups | SyncAction::ReadStatus | SyncAction::Rating | SyncAction::Trash;

// A run of neighbours with the same actions, as when every record or a stretch of them changes, is noted by
// one pass over its range of items, where the others are looked up one by one in a list that SQLite makes of
// them first: about half the work for a million.
constexpr std::size_t kRun = 64;

// Of the items that `where` gives: a pair list, or the first and last of a range.
template <class... Where>
int noteItems(Connection& sql, unsigned actions, std::int64_t nowMilliseconds, const Where&... where)
{
    const auto timeIf = [&](unsigned bits) { return actions & bits ? nowMilliseconds : 0; };
    return sql.run(kNotes[(actions & kOtherTimes) != 0][sizeof...(Where) == 2], SyncItemType::Reference,
                   actions, timeIf(~0u), timeIf(SyncAction::Groups), timeIf(SyncAction::ReadStatus),
                   timeIf(SyncAction::Rating), timeIf(SyncAction::Trash), where...);
}

} // namespace

void SyncTracker::NoteReferences(Connection& sql, std::int64_t nowMilliseconds,
                                 std::span<const std::array<std::int64_t, 2>> changes)
{
    // Statements for the items there, for each run and each set of actions, and another for those that
    // aren't, rather than a row at a time as changed writes each. None can stop half-way by itself (OR FAIL,
    // OR IGNORE, no upsert and no function such as max), so that SQLite keeps no journal of the pages that it
    // changes, as it does for a statement that it would have to undo alone: a failure undoes the whole
    // transaction.
    std::size_t there = 0;
    std::vector<std::array<std::int64_t, 2>> scattered;
    for (std::size_t start = 0, end; start < changes.size(); start = end) {
        for (end = start + 1; end < changes.size() && changes[end][0] == changes[end - 1][0] + 1 &&
                              changes[end][1] == changes[start][1];
             ++end) {
        }
        if (end - start >= kRun)
            there += noteItems(sql, unsigned(changes[start][1]), nowMilliseconds, changes[start][0],
                               changes[end - 1][0]);
        else
            scattered.insert(scattered.end(), changes.begin() + start, changes.begin() + end);
    }
    std::vector<unsigned> actionSets;
    for (const auto& change : scattered)
        if (std::ranges::find(actionSets, unsigned(change[1])) == actionSets.end())
            actionSets.push_back(unsigned(change[1]));
    for (const unsigned actions : actionSets)
        there += noteItems(sql, actions, nowMilliseconds, NumberPairs{scattered});
    if (there == changes.size())
        return;
    // Of changes that all have the same actions, as an import's, the times are the statement's own: working
    // them out for each item took a sixth of noting a million.
    if (std::ranges::all_of(changes, [&](const auto& change) { return change[1] == changes[0][1]; })) {
        const unsigned actions = unsigned(changes[0][1]);
        const auto timeIf = [&](unsigned bits) { return actions & bits ? nowMilliseconds : 0; };
        sql.run("INSERT OR IGNORE INTO sync_item (record, kind, name, actions, changed_at, groups_at, "
                "read_status_at, rating_at, trash_at) SELECT first, ?1, '', ?2, ?3, ?4, ?5, ?6, ?7 FROM "
                "number_pairs(?8)",
                SyncItemType::Reference, actions, actions != 0 ? nowMilliseconds : 0,
                timeIf(SyncAction::Groups), timeIf(SyncAction::ReadStatus), timeIf(SyncAction::Rating),
                timeIf(SyncAction::Trash), NumberPairs{changes});
        return;
    }
    sql.run(
        "INSERT OR IGNORE INTO sync_item (record, kind, name, actions, changed_at, groups_at, "
        "read_status_at, "
        "rating_at, trash_at)"
        " SELECT first, ?1, '', second, iif(second != 0, ?2, 0), iif(second & ?3, ?2, 0),"
        " iif(second & ?4, ?2, 0), iif(second & ?5, ?2, 0), iif(second & ?6, ?2, 0) FROM number_pairs(?7)",
        SyncItemType::Reference, nowMilliseconds, SyncAction::Groups, SyncAction::ReadStatus,
        SyncAction::Rating, SyncAction::Trash, NumberPairs{changes});
}

void SyncTracker::deleted(Transaction& transaction, const SyncItem& item) const
{
    requireMember(transaction);
    // A reference whose upload went through unanswered is on the server by the GUID that it went with.
    if (!m_batchMode) {
        transaction.sql().run(
            "INSERT OR REPLACE INTO sync_tombstone SELECT coalesce(guid, sent_guid), kind, usn, ?"
            " FROM sync_item WHERE record = ? AND kind = ? AND name = ?"
            " AND coalesce(guid, sent_guid) IS NOT NULL",
            transaction.nowMilliseconds(), item.record, item.kind, item.name);
    }
    transaction.sql().run("DELETE FROM sync_item WHERE record = ? AND kind = ? AND name = ?", item.record,
                          item.kind, item.name);
}

void SyncTracker::referenceDeleted(Transaction& transaction, int number) const
{
    deleted(transaction, {SyncItemType::Reference, number});
    transaction.sql().run("DELETE FROM sync_item WHERE record = ?", number);
    transaction.sql().run("DELETE FROM sync_fields WHERE record IN (?1, -?1)", number);
}

void SyncTracker::Purge(Transaction& transaction)
{
    transaction.sql().run("DELETE FROM sync_tombstone");
    transaction.sql().run("DELETE FROM sync_gone");
    transaction.sql().run("DELETE FROM sync_fields");
    transaction.sql().run("DELETE FROM sync_activity");
    transaction.sql().run(
        "UPDATE sync_item SET guid = NULL, sent_guid = NULL, usn = 0, state = 0, actions = ?,"
        " synced_checksum = NULL",
        SyncAction::Content);
    using enum OVServices::DatabaseProperty;
    for (const auto property : {LastSyncTime, SharedLibraryId, SharedLibraryOwner})
        transaction.sql().run("DELETE FROM property WHERE id = ?", property);
}

} // namespace Engine
