#pragma once

#include "engine/store/Library.h"
#include "engine/store/sql/Connection.h"
#include "services/IProgress.h"

namespace Engine {

// One change to a library: stored durably by commit, and otherwise undone. Listeners hear of it once, after
// the commit. Transactions don't nest; a function that is part of a change takes the caller's.
class Transaction {
public:
    // A deferred change survives the program's end at any moment, but not the machine's until the next
    // durable one: for what can be had again, such as what sync takes from the server and notes of what it
    // sent, so that the window doesn't wait for the disk.
    enum class Durability { Durable, Deferred };

    // Throws when the library is read-only or in another transaction.
    explicit Transaction(Library& library, Durability durability = Durability::Durable);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Library& library() const { return *m_library; }
    // Throws when an error has made SQLite roll back, after which a write would stand alone.
    Connection& sql() const;
    // The one time that all of the change bears: in seconds since 1970 for records, and in milliseconds for
    // the times that sync compares with the server's, which are milliseconds.
    std::int64_t now() const { return m_nowMilliseconds / 1000; }
    std::int64_t nowMilliseconds() const { return m_nowMilliseconds; }

    // What the listeners will hear. Any entry here puts the groups' stamps out of date.
    OVServices::RecordChanges& changes() { return m_changes; }
    void groupChanged(const std::string& id) { m_changedGroups.push_back(id); }
    void groupDeleted(const std::string& id) { m_deletedGroups.push_back(id); }
    // A set's groups, its name, or the sets there are.
    void groupSetsChanged() { m_groupSetsChanged = true; }
    // It marks an item in conflict: the library's kept count of conflicts is read again once it commits.
    void flagsConflicts() { m_flagsConflicts = true; }

    // For writes that are cheaper all at once. A step may serve the window through the progress that the
    // commit is given, which may be null. If the step throws, the change fails.
    using Step = std::function<void(OVServices::IProgress* progress)>;
    void beforeCommit(Step step) { m_beforeCommit.push_back(std::move(step)); }
    // Run in order, before the listeners hear. A failure in them is not the change's.
    void afterCommit(std::function<void()> step) { m_afterCommit.push_back(std::move(step)); }
    void afterRollback(std::function<void()> step) { m_afterRollback.push_back(std::move(step)); }

    void commit(OVServices::IProgress* progress = nullptr);

    // The progress through which the caller serves the window as it makes the change, which a wait inside it
    // may serve the window through too; null unless given.
    void serveThrough(OVServices::IProgress* progress) { m_serving = progress; }
    OVServices::IProgress* serving() const { return m_serving; }

private:
    void notifyListeners(bool recordsChanged);
    void endDeferral();

    CBasePtr<Library> m_library;
    std::int64_t m_nowMilliseconds;
    OVServices::RecordChanges m_changes;
    std::vector<std::string> m_changedGroups;
    std::vector<std::string> m_deletedGroups;
    std::vector<Step> m_beforeCommit;
    std::vector<std::function<void()>> m_afterCommit;
    std::vector<std::function<void()>> m_afterRollback;
    OVServices::IProgress* m_serving = nullptr;
    bool m_groupSetsChanged = false;
    bool m_flagsConflicts = false;
    bool m_committed = false;
    bool m_deferred = false;
};

} // namespace Engine
