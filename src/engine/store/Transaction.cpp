/*
 * Runs one change as one SQLite transaction, from the constructor to commit or the destructor. The
 * constructor takes the write lock and marks the library busy; commit runs the queued steps,
 * stores the change, and then tells the library, its sort, the later steps and the listeners, in
 * that order. What was not committed, the destructor rolls back before it has the records
 * reloaded.
 */
#include "engine/store/Transaction.h"

#include "engine/core/Guard.h"
#include "engine/store/records/LibrarySort.h"
#include "engine/store/records/RecordStore.h"

#include <QDateTime>

using OVServices::IDatabaseNotifyCallback;

namespace Engine {

Transaction::Transaction(Library& library, Durability durability)
    : m_library(&library), m_nowMilliseconds(QDateTime::currentMSecsSinceEpoch())
{
    library.awaitChangeAside();
    library.requireWritable();
    // In WAL mode, a commit then waits for no flush of the disk, and the next durable one flushes it too.
    if (durability == Durability::Deferred) {
        // SQLite refuses to change this inside a transaction, so it comes before BEGIN, and
        // endDeferral runs after COMMIT or ROLLBACK.
        library.sql().run("PRAGMA synchronous = NORMAL");
        m_deferred = true;
    }
    try {
        library.sql().run("BEGIN IMMEDIATE");
    } catch (...) {
        endDeferral();
        throw;
    }
    library.m_busy = true;
}

Transaction::~Transaction()
{
    if (m_committed)
        return;
    // The failure that led here is on its way to the caller; another on top of it would tell no more.
    (void)Guard([&] { sql().run("ROLLBACK"); });
    ++m_library->m_writes;
    endDeferral();
    m_library->m_busy = false;
    (void)Guard([&] { m_library->records().reload(); });
    for (const auto& step : m_afterRollback)
        (void)Guard(step);
}

Connection& Transaction::sql() const
{
    Connection& sql = m_library->sql();
    Require(!m_committed && sql.inTransaction(), Status::DatabaseError);
    return sql;
}

void Transaction::commit(OVServices::IProgress* progress)
{
    for (const auto& step : std::exchange(m_beforeCommit, {}))
        step(progress);
    // Looked at only after the steps above, since they may still add changes.
    const bool recordsChanged =
        !m_changes.created.empty() || !m_changes.changed.empty() || !m_changes.deleted.empty();
    if (recordsChanged) {
        sql().run("UPDATE library SET change_count = change_count + 1, last_number = ?",
                  m_library->records().lastNumber());
    }
    sql().run("COMMIT");
    // Set right after COMMIT, so that a throw further down doesn't make the destructor roll back.
    m_committed = true;
    if (m_flagsConflicts)
        ++m_library->m_conflictFlaggings;
    // Kept because endDeferral clears the flag, which onCommitted is still to be told.
    const bool deferred = m_deferred;
    endDeferral();
    m_library->m_busy = false;

    m_library->onCommitted(recordsChanged, deferred);
    m_library->sort().noteChanges(m_changes);
    for (const auto& step : m_afterCommit)
        (void)Guard(step);
    notifyListeners(recordsChanged);
}

void Transaction::notifyListeners(bool recordsChanged)
{
    if (recordsChanged)
        m_library->notify([&](IDatabaseNotifyCallback& listener) { listener.OnRecordsChanged(m_changes); });
    for (const std::string& id : m_changedGroups)
        m_library->notify([&](IDatabaseNotifyCallback& listener) { listener.OnGroupChanged(id); });
    for (const std::string& id : m_deletedGroups)
        m_library->notify([&](IDatabaseNotifyCallback& listener) { listener.OnGroupDeleted(id); });
    if (m_groupSetsChanged)
        m_library->notify([](IDatabaseNotifyCallback& listener) { listener.OnGroupSetsChanged(); });
}

// The exchange makes a second call do nothing.
void Transaction::endDeferral()
{
    // A library whose caller defers its commits goes on deferring them.
    if (std::exchange(m_deferred, false) && m_library->m_syncDeferrals == 0)
        (void)Guard([&] { m_library->sql().run("PRAGMA synchronous = FULL"); });
}

} // namespace Engine
