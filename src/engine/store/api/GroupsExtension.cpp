/*
 * Reads and writes group sets and the list that orders them, in the tables group_set and
 * group_set_list. The reads run directly under Guard and fill the caller's output only once
 * everything has been read. The writes go through change, which hands a transaction and the sync
 * tracker to a callback and then commits. The two tables meet only by the set's id, so a set can
 * be stored without standing in the list. Members are kept in one column as group ids joined by
 * newlines.
 */
#include "engine/store/api/GroupsExtension.h"

#include "engine/core/Guard.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/api/Groups.h"
#include "engine/store/groups/GroupStore.h"
#include "foundation/text/TextPieces.h"

using namespace Quillmark;
using OVServices::IGroups;

namespace Engine {

namespace {

// From the columns id, name, members and modified. Groups that have been deleted since are left out.
StoredGroupSet setIn(const Rows& row, const Library& library)
{
    // Only this copy is filtered: reading doesn't rewrite the row, so its members column still
    // holds the ids left out here.
    StoredGroupSet set{std::string(row.text(0)), std::string(row.text(1)), {}, row.integer(3)};
    for (const std::string_view id : Common::NonEmptyLines(row.text(2))) {
        if (library.groups().entries().contains(id))
            set.memberIds.emplace_back(id);
    }
    return set;
}

// Runs `write` in one transaction. An exception from it skips the commit and comes back as a
// Status, while a plain return inside it only leaves the callback, so that what it has written by
// then is still committed.
Status change(IGroups& groups, const std::function<void(Transaction&, const SyncTracker&)>& write,
              Transaction::Durability durability = Transaction::Durability::Durable)
{
    return Guard([&] {
        Transaction transaction(Groups::LibraryOf(groups), durability);
        write(transaction, transaction.library().sync());
        transaction.commit();
    });
}

} // namespace

Status GroupsExtension::ReadSetList(IGroups& groups, std::vector<GroupSetListEntry>& sets)
{
    return Guard([&] {
        std::vector<GroupSetListEntry> read;
        for (Rows rows = Groups::LibraryOf(groups).sql().query(
                 "SELECT id, collapsed FROM group_set_list ORDER BY position");
             rows.next();)
            read.push_back({std::string(rows.text(0)), rows.integer(1) != 0});
        sets = std::move(read);
    });
}

Status GroupsExtension::WriteSetList(IGroups& groups, std::span<const GroupSetListEntry> sets)
{
    // Only the pane's layout, as a window's, which the library's first opening lays out.
    return change(
        groups,
        [&](Transaction& transaction, const SyncTracker&) {
            // The list is replaced as a whole, so an empty span leaves it empty. The inserts give
            // no position although the reads sort by it: the order rests on the table numbering
            // the rows as they go in.
            transaction.sql().run("DELETE FROM group_set_list");
            for (const auto& [id, collapsed] : sets)
                transaction.sql().run("INSERT INTO group_set_list (id, collapsed) VALUES (?, ?)", id,
                                      collapsed);
        },
        Transaction::Durability::Deferred);
}

Status GroupsExtension::ReadSet(IGroups& groups, std::string_view setId, StoredGroupSet& set)
{
    return Guard([&] {
        const Library& library = Groups::LibraryOf(groups);
        Rows row =
            library.sql().query("SELECT id, name, members, modified FROM group_set WHERE id = ?", setId);
        Require(row.next(), Status::NotFound);
        set = setIn(row, library);
    });
}

Status GroupsExtension::WriteSet(IGroups& groups, const StoredGroupSet& set, std::string_view movedGroupId)
{
    // One change, which waits for the disk once: the set and what sync is to send of it don't part.
    return change(groups, [&](Transaction& transaction, const SyncTracker& sync) {
        const auto& entries = transaction.library().groups().entries();
        // A group that isn't in the library, or whose entry has row 0, gets no sync entry; the set
        // is written all the same.
        if (const auto moved = entries.find(movedGroupId);
            moved != entries.end() && moved->second->row != 0) {
            sync.changed(transaction, {SyncItemType::Group, 0, std::string(movedGroupId)},
                         SyncAction::Groups);
        }
        const std::string members = Common::Join(set.memberIds, "\n");
        transaction.groupSetsChanged();
        // Where id and name both match, only the members change: the modified time stays and no
        // GroupSet change goes to sync. With "Drafts" stored under an id, new members for "Drafts"
        // update one row and end here, whereas the name "Final" matches none and goes on to the
        // replacement below, as a new set does.
        if (transaction.sql().run("UPDATE group_set SET members = ? WHERE id = ? AND name = ?", members,
                                  set.id, set.name) > 0)
            return;
        // The values follow the order of the table's columns, as none are named. The time is the
        // transaction's, not the one that `set` carries.
        transaction.sql().run("INSERT OR REPLACE INTO group_set VALUES (?, ?, ?, ?)", set.id, set.name,
                              members, transaction.nowMilliseconds());
        sync.changed(transaction, {SyncItemType::GroupSet, 0, set.id}, SyncAction::Content);
    });
}

Status GroupsExtension::DeleteSet(IGroups& groups, std::string_view setId)
{
    return change(groups, [&](Transaction& transaction, const SyncTracker& sync) {
        transaction.groupSetsChanged();
        transaction.sql().run("DELETE FROM group_set WHERE id = ?", setId);
        transaction.sql().run("DELETE FROM group_set_list WHERE id = ?", setId);
        // Recorded whether or not a row was there to delete.
        sync.deleted(transaction, {SyncItemType::GroupSet, 0, std::string(setId)});
    });
}

Status GroupsExtension::GetGroupSets(IGroups& groups, std::vector<StoredGroupSet>& sets)
{
    return Guard([&] {
        const Library& library = Groups::LibraryOf(groups);
        std::vector<StoredGroupSet> read;
        // The left join keeps sets that the list doesn't name, and NULLS LAST puts them at the
        // end: with B and A in the list and A, B and C stored, the result is B, A, C.
        for (Rows rows =
                 library.sql().query("SELECT id, name, members, modified FROM group_set"
                                     " LEFT JOIN group_set_list USING (id) ORDER BY position NULLS LAST");
             rows.next();)
            read.push_back(setIn(rows, library));
        sets = std::move(read);
    });
}

} // namespace Engine
