#pragma once

#include "engine/store/Library.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/records/RecordList.h"

#include <future>
#include <map>
#include <optional>
#include <unordered_map>

namespace Engine {

// What GroupStore knows of one group. Others only read it.
struct GroupEntry {
    std::string id;
    OVServices::GroupType type;
    std::string name;
    std::int64_t modified = 0; // Milliseconds since 1970.
    std::int64_t row = 0;      // 0 for a group that is not stored.
    std::map<std::string, std::string, std::less<>> rules;
    CBasePtr<RecordList> members;      // Null until first asked for: GroupStore::read.
    std::optional<std::int64_t> stamp; // The library's change count when the members were computed.
    std::optional<int> count;          // Of a plain group's stored members, counted while they aren't read.
    bool membersUnsaved = false;
};

// A library's groups. Plain groups are stored with their members. Smart and combined groups are stored too,
// but their members are computed: they change in memory, silently, and are only kept to save time at the next
// opening. All other groups last as long as the library is open, and so can be made in a read-only one.
class GroupStore {
public:
    using Entries = std::map<std::string, std::shared_ptr<GroupEntry>, std::less<>>;
    // The plain groups' ids by their rows.
    using PlainRows = std::unordered_map<std::int64_t, std::string>;
    // What records leaving the plain groups changed.
    struct Leaving {
        std::vector<std::string> groups; // That lost a member.
        ReferenceChanges records;        // That left one, ascending, each with SyncAction::Groups.
    };

    explicit GroupStore(Library& library) : m_library(library) {}
    void load();

    const Entries& entries() const { return m_entries; }
    // Throws NotFound. Its members are read the first time they are asked for.
    std::shared_ptr<GroupEntry> find(std::string_view id);
    // Its members, read from the library unless they have been already, which every change of them keeps
    // as they are stored.
    const CBasePtr<RecordList>& read(GroupEntry& group);
    // How many they are, a plain group's counted in the file until they are read.
    int count(GroupEntry& group);
    // Has the plain groups of a library of kCountAheadFrom records or more counted on threads of their own,
    // from readings that begin now, for the groups pane's first paint, which waits for them only as it asks
    // for a count: as the library opens. A write meanwhile has count() count again.
    static constexpr int kCountAheadFrom = 100'000;
    void countAhead();

    std::shared_ptr<GroupEntry> create(std::string_view name, OVServices::GroupType type,
                                       const OVServices::IRecordList* records);
    // A stored group, empty, in the caller's change.
    std::shared_ptr<GroupEntry> create(Transaction& transaction, std::string_view name,
                                       OVServices::GroupType type);
    void remove(std::string_view id);
    void rename(GroupEntry& group, std::string_view name);
    // An empty value removes the rule.
    void setRule(GroupEntry& group, std::string_view name, std::string_view value);

    // Takes out the members that `leaving` names, and then adds `joining`. A change of a plain group's
    // memberships of RecordStore::kStoredAsideFrom or more is made in memory, told to the listeners at once,
    // and stored aside (Library::changeAside), where the window needn't wait for SQLite.
    void changeMembers(GroupEntry& group, const OVServices::IRecordList& leaving,
                       const OVServices::IRecordList& joining);
    // Of a computed group: its members become those of `ids` that it admits, held as they are.
    void takeMembers(GroupEntry& group, std::vector<RecordId> ids);
    // Of a plain group whose members are read, in the caller's change: `removed` are members, `added` not.
    void changeMembers(Transaction& transaction, GroupEntry& group, std::span<const RecordId> removed,
                       std::span<const RecordId> added);
    // With `gathered`, what sync is to note of the records that left a group goes there, ascending, for the
    // caller to note with its own (SyncTracker::referencesChanged).
    void removeFromAll(Transaction& transaction, std::span<const RecordId> ids,
                       ReferenceChanges* gathered = nullptr);
    // The stored part of that for records of the library, `numbers` ascending, through the connection of the
    // change, which may be another thread's: their memberships go in one statement.
    static Leaving LeaveGroups(Connection& sql, std::span<const int> numbers, const PlainRows& plain);
    PlainRows plainRows() const;
    // The memberships of the group of `row` that leave and join, through the connection of the change, which
    // may be another thread's. Answers what sync is to note of their records, ascending, once each.
    static ReferenceChanges StoreMembers(Connection& sql, std::int64_t row, std::span<const int> removed,
                                         std::span<const int> added);
    // The part in memory: takes the records out of the members that are read. Answers the plain groups that
    // lost one; with `lost`, the members that each group not stored lost go there.
    std::vector<std::string> removeMembers(const RecordList& gone, Library::LostMembers* lost = nullptr);
    // After a change that failed once they had lost some: the plain groups' members are read again.
    void forgetPlainMembers();
    void setCurrent(GroupEntry& group, bool current);
    void saveComputedMembers(Transaction& transaction);

private:
    // Within the caller's change, which forgets them again if it is undone: it may have written them.
    void read(Transaction& transaction, GroupEntry& group);
    void store(Transaction& transaction, const std::shared_ptr<GroupEntry>& group);
    // Throws NotFound for one that a plain group can't take.
    bool admits(const GroupEntry& group, const RecordId& id) const;
    // As admits, for many: those in the library itself are told by their places alone, where asking the
    // library of each of a million took the window 10 ms.
    auto admission(const GroupEntry& group) const;
    std::vector<RecordId> admitted(const GroupEntry& group, std::span<const RecordId> ids) const;
    void changeDefinition(GroupEntry& group, const std::function<void(Connection&)>& write,
                          const std::function<void()>& apply);
    void storeMembers(Transaction& transaction, const GroupEntry& group, std::span<const RecordId> removed,
                      std::span<const RecordId> added);
    void changeMembersAside(GroupEntry& group, std::span<const RecordId> removed,
                            std::span<const RecordId> added);
    // Gives each plain group whose count is unknown its count ahead, if it is still right.
    void takeCountsAhead();

    Library& m_library;
    Entries m_entries;
    struct CountsAhead {
        std::uint64_t writes;                                             // Library::writes as they began.
        std::shared_future<std::unordered_map<std::int64_t, int>> counts; // By the groups' rows.
    };
    std::optional<CountsAhead> m_countsAhead;
};

} // namespace Engine
