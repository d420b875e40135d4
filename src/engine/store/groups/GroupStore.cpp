#include "engine/store/groups/GroupStore.h"

#include "engine/core/Guard.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/ComputedList.h"
#include "engine/store/sql/LibraryFile.h"
#include "foundation/identity/Uuid.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>

using namespace OVServices;

namespace Engine {

namespace {

bool isStored(GroupType type)
{
    return type == GroupType::Plain || type == GroupType::Smart || type == GroupType::Combined;
}

SyncItem syncItemOf(const GroupEntry& group)
{
    return {SyncItemType::Group, 0, group.id};
}

constexpr std::size_t kCountingThreads = 4;

// The members of the groups of `rows`, each reader taking the next group not yet taken.
std::unordered_map<std::int64_t, int> CountMembers(std::span<const std::int64_t> rows,
                                                   std::span<const std::unique_ptr<Connection>> readers)
{
    std::vector<int> counts(rows.size());
    std::atomic<std::size_t> next = 0;
    const auto count = [&](Connection& sql) {
        for (std::size_t index; (index = next++) < rows.size();) {
            counts[index] = static_cast<int>(
                sql.integer("SELECT count(*) FROM group_member WHERE group_row = ?", rows[index])
                    .value_or(0));
        }
    };
    std::vector<std::future<void>> helpers;
    for (std::size_t reader = 1; reader < readers.size(); ++reader)
        helpers.push_back(std::async(std::launch::async, [&, reader] { count(*readers[reader]); }));
    count(*readers.front());
    for (std::future<void>& helper : helpers)
        helper.get();
    std::unordered_map<std::int64_t, int> counted;
    for (std::size_t index = 0; index < rows.size(); ++index)
        counted.emplace(rows[index], counts[index]);
    return counted;
}

std::vector<int> NumbersOf(std::span<const RecordId> ids)
{
    std::vector<int> numbers;
    numbers.reserve(ids.size());
    for (const RecordId& id : ids)
        numbers.push_back(id.number);
    return numbers;
}

} // namespace

void GroupStore::load()
{
    Connection& sql = m_library.sql();
    for (Rows rows = sql.query("SELECT id, type, name, modified, row FROM record_group"); rows.next();) {
        auto group =
            std::make_shared<GroupEntry>(std::string(rows.text(0)), static_cast<GroupType>(rows.integer(1)),
                                         std::string(rows.text(2)), rows.integer(3), rows.integer(4));
        for (Rows rules = sql.query("SELECT name, value FROM group_rule WHERE group_row = ?", group->row);
             rules.next();)
            group->rules.emplace(rules.text(0), rules.text(1));
        m_entries[group->id] = group;
    }
}

const CBasePtr<RecordList>& GroupStore::read(GroupEntry& group)
{
    if (group.members)
        return group.members;
    std::vector<int> numbers;
    if (group.type == GroupType::Plain) {
        // Read in the order of the table's key and put in their places here: SQLite's own sort of each group
        // by position took a fifth of reading the 1,000 groups of a library as it opened.
        std::vector<std::pair<std::int64_t, int>> placed;
        for (Rows rows = m_library.sql().query(
                 "SELECT position, record FROM group_member WHERE group_row = ?", group.row);
             rows.next();)
            placed.emplace_back(rows.integer(0), static_cast<int>(rows.integer(1)));
        std::ranges::sort(placed);
        numbers.reserve(placed.size());
        for (const auto& [position, number] : placed)
            numbers.push_back(number);
    } else {
        ComputedList list =
            GuardOr(ComputedList(), [&] { return ComputedList::Load(m_library.sql(), group.id); });
        numbers = std::move(list.numbers);
        group.stamp = list.changeCount;
    }
    std::vector<RecordId> ids = IdsOf(m_library.keyOf(Place::Library), numbers);
    std::erase_if(ids, [&](const RecordId& id) { return m_library.placeOf(id) == Place::Nowhere; });
    group.members = CreateInstance<RecordList>(std::move(ids));
    return group.members;
}

// Reading them to paint their counts at the launch took 0.6 s for each group of a million, most of it their
// sort by position. What a change aside takes out of them isn't in the file yet.
int GroupStore::count(GroupEntry& group)
{
    if (group.members || group.type != GroupType::Plain || m_library.isChangingAside())
        return read(group)->GetCount();
    if (!group.count)
        takeCountsAhead();
    if (!group.count)
        group.count =
            static_cast<int>(m_library.sql()
                                 .integer("SELECT count(*) FROM group_member WHERE group_row = ?", group.row)
                                 .value_or(0));
    return *group.count;
}

// Counted on the window's thread as the pane first painted, the three groups of all of a library of a
// million took 130 ms of its opening, one after another; meanwhile, the window is still being made.
void GroupStore::countAhead()
{
    if (m_library.isReadOnly() || m_library.isBusy() || m_library.isChangingAside() ||
        m_library.records().count(Place::Library) < kCountAheadFrom)
        return;
    std::vector<std::int64_t> rows;
    for (const auto& [id, group] : m_entries) {
        if (group->type == GroupType::Plain && !group->members && !group->count)
            rows.push_back(group->row);
    }
    if (rows.empty())
        return;
    // Readings that begin here see the file as the library's own connection does now.
    std::vector<std::unique_ptr<Connection>> readers;
    for (std::size_t reader = 0; reader < std::min(kCountingThreads, rows.size()); ++reader) {
        readers.push_back(m_library.file().openReader());
        readers.back()->run("BEGIN");
        (void)readers.back()->integer("SELECT count(*) FROM group_member WHERE group_row = 0");
    }
    auto counts = std::make_shared<std::promise<std::unordered_map<std::int64_t, int>>>();
    auto done = std::make_shared<std::promise<void>>();
    m_library.readsAsideUntil(done->get_future().share());
    m_countsAhead = CountsAhead{m_library.writes(), counts->get_future().share()};
    std::thread([rows = std::move(rows), readers = std::move(readers), counts, done]() mutable {
        const auto end = qScopeGuard([&] {
            readers.clear();
            done->set_value();
        });
        try {
            counts->set_value(CountMembers(rows, readers));
        } catch (...) {
            counts->set_exception(std::current_exception());
        }
    }).detach();
}

void GroupStore::takeCountsAhead()
{
    if (!m_countsAhead)
        return;
    const CountsAhead ahead = *std::exchange(m_countsAhead, std::nullopt);
    std::unordered_map<std::int64_t, int> counts;
    if (ahead.writes != m_library.writes() || Guard([&] { counts = ahead.counts.get(); }) != Status::Ok)
        return;
    for (const auto& [id, group] : m_entries) {
        if (group->type != GroupType::Plain || group->members || group->count)
            continue;
        if (const auto counted = counts.find(group->row); counted != counts.end())
            group->count = counted->second;
    }
}

void GroupStore::read(Transaction& transaction, GroupEntry& group)
{
    if (group.members)
        return;
    read(group);
    transaction.afterRollback([&group] { group.members = nullptr; });
}

std::shared_ptr<GroupEntry> GroupStore::find(std::string_view id)
{
    const auto found = m_entries.find(id);
    Require(found != m_entries.end(), Status::NotFound);
    return found->second;
}

std::shared_ptr<GroupEntry> GroupStore::create(std::string_view name, GroupType type,
                                               const IRecordList* records)
{
    for (const auto& [id, existing] : m_entries) {
        if (type == GroupType::Automatic && existing->type == type && existing->name == name) {
            if (records)
                changeMembers(*existing, *read(*existing), *records);
            return existing;
        }
    }

    auto group = std::make_shared<GroupEntry>(NewUuidText(), type, std::string(name),
                                              QDateTime::currentMSecsSinceEpoch());
    group->members = CreateInstance<RecordList>(records ? admitted(*group, records->GetRecordIDs())
                                                        : std::vector<RecordId>());
    if (!isStored(type))
        return m_entries[group->id] = group;

    // A computed group is of no use until its rule is set, whose change waits for the disk and so keeps this
    // one too: making a smart group waits for the disk one time fewer.
    Transaction transaction(m_library, type == GroupType::Plain ? Transaction::Durability::Durable
                                                                : Transaction::Durability::Deferred);
    store(transaction, group);
    transaction.commit();
    return group;
}

std::shared_ptr<GroupEntry> GroupStore::create(Transaction& transaction, std::string_view name,
                                               GroupType type)
{
    Require(isStored(type), Status::Failed);
    auto group =
        std::make_shared<GroupEntry>(NewUuidText(), type, std::string(name), transaction.nowMilliseconds());
    group->members = CreateInstance<RecordList>();
    store(transaction, group);
    return group;
}

void GroupStore::store(Transaction& transaction, const std::shared_ptr<GroupEntry>& group)
{
    transaction.sql().run("INSERT INTO record_group (id, type, name, modified) VALUES (?, ?, ?, ?)",
                          group->id, group->type, group->name, group->modified);
    group->row = transaction.sql().lastInsertedRow();
    if (group->type == GroupType::Plain)
        storeMembers(transaction, *group, {}, group->members->GetRecordIDs());
    m_library.sync().changed(transaction, syncItemOf(*group), SyncAction::Content);
    transaction.afterCommit([this, group] { m_entries[group->id] = group; });
}

void GroupStore::remove(std::string_view id)
{
    const std::shared_ptr<GroupEntry> group = find(id);
    read(*group);
    const auto forget = [&] {
        m_entries.erase(group->id);
        group->members = CreateInstance<RecordList>();
    };
    if (!isStored(group->type)) {
        forget();
        m_library.notify([&](IDatabaseNotifyCallback& listener) { listener.OnGroupDeleted(group->id); });
        return;
    }

    Transaction transaction(m_library);
    if (group->type == GroupType::Plain)
        storeMembers(transaction, *group, group->members->GetRecordIDs(), {});
    transaction.sql().run("DELETE FROM group_rule WHERE group_row = ?", group->row);
    transaction.sql().run("DELETE FROM record_group WHERE row = ?", group->row);
    ComputedList::Remove(transaction.sql(), group->id);
    m_library.sync().deleted(transaction, syncItemOf(*group));
    transaction.afterCommit(forget);
    transaction.groupDeleted(group->id);
    transaction.commit();
}

void GroupStore::rename(GroupEntry& group, std::string_view name)
{
    if (name == group.name)
        return;
    changeDefinition(
        group,
        [&](Connection& sql) { sql.run("UPDATE record_group SET name = ? WHERE row = ?", name, group.row); },
        [&] { group.name = name; });
}

void GroupStore::setRule(GroupEntry& group, std::string_view name, std::string_view value)
{
    const auto rule = group.rules.find(name);
    if (value == (rule == group.rules.end() ? std::string_view() : rule->second))
        return;
    if (group.type != GroupType::Plain)
        read(group); // Before the write takes its stored members away.
    const auto apply = [&] {
        if (value.empty())
            group.rules.erase(rule);
        else
            group.rules[std::string(name)] = value;
    };
    const auto write = [&](Connection& sql) {
        sql.run("DELETE FROM group_rule WHERE group_row = ? AND name = ?", group.row, name);
        if (!value.empty())
            sql.run("INSERT INTO group_rule VALUES (?, ?, ?)", group.row, name, value);
        ComputedList::Remove(sql, group.id);
    };
    changeDefinition(group, write, [&] {
        apply();
        setCurrent(group, false);
    });
}

void GroupStore::changeDefinition(GroupEntry& group, const std::function<void(Connection&)>& write,
                                  const std::function<void()>& apply)
{
    if (!isStored(group.type)) {
        apply();
        m_library.notify([&](IDatabaseNotifyCallback& listener) { listener.OnGroupChanged(group.id); });
        return;
    }
    Transaction transaction(m_library);
    write(transaction.sql());
    transaction.sql().run("UPDATE record_group SET modified = ? WHERE row = ?", transaction.nowMilliseconds(),
                          group.row);
    m_library.sync().changed(transaction, syncItemOf(group), SyncAction::Content);
    transaction.afterCommit([&] {
        apply();
        group.modified = transaction.nowMilliseconds();
    });
    transaction.groupChanged(group.id);
    transaction.commit();
}

// What a user puts into a group must be there. A computed list may be a moment old, so what has gone is left
// out.
bool GroupStore::admits(const GroupEntry& group, const RecordId& id) const
{
    // Its own keys first: finding the library of each of a million took a search's group a few ms.
    Require(id.database == m_library.keyOf(Place::Library) || id.database == m_library.keyOf(Place::Trash) ||
                Library::Find(id.database) == &m_library,
            Status::NotFound);
    const Place place = m_library.placeOf(id);
    const bool admitted =
        place == Place::Library || (place == Place::Trash && group.type == GroupType::Automatic);
    Require(admitted || group.type != GroupType::Plain, Status::NotFound);
    return admitted;
}

auto GroupStore::admission(const GroupEntry& group) const
{
    return [this, &group, library = m_library.keyOf(Place::Library),
            &records = m_library.records()](const RecordId& id) {
        return (id.database == library && records.placeOf(id.number) == Place::Library) || admits(group, id);
    };
}

std::vector<RecordId> GroupStore::admitted(const GroupEntry& group, std::span<const RecordId> ids) const
{
    std::vector<RecordId> kept;
    kept.reserve(ids.size());
    std::ranges::copy_if(ids, std::back_inserter(kept), admission(group));
    return kept;
}

void GroupStore::changeMembers(GroupEntry& group, const IRecordList& leaving, const IRecordList& joining)
{
    // Copied only when some are not admitted: an import may bring a computed group a million at once.
    const std::span<const RecordId> ids = joining.GetRecordIDs();
    const bool allAdmitted = std::ranges::all_of(ids, admission(group));
    const std::vector<RecordId> some = allAdmitted ? std::vector<RecordId>() : admitted(group, ids);
    const std::span<const RecordId> joiners = allAdmitted ? ids : some;
    // A change aside that fails reads the plain groups' members again, and this one goes after it.
    if (group.type == GroupType::Plain)
        m_library.awaitChangeAside();
    read(group);
    if (group.type != GroupType::Plain) {
        // All of them leaving, as when a search's results are replaced, those that join are the members, in
        // one copy where they ascend: taken out one by one and put in their places, a million took 20 ms.
        if (&leaving == static_cast<const IRecordList*>(group.members.get()) &&
            std::ranges::adjacent_find(joiners, std::greater_equal()) == joiners.end()) {
            const CBasePtr<RecordList> left = std::exchange(
                group.members, CreateInstance<RecordList>(std::vector(joiners.begin(), joiners.end())));
            group.membersUnsaved = true;
            return;
        }
        if (leaving.GetCount() > 0)
            group.members->remove(leaving);
        group.members->addInOrder(joiners);
        group.membersUnsaved = true;
        return;
    }

    m_library.requireWritable();
    const RecordList given(std::vector(joiners.begin(), joiners.end()));
    const auto removed = group.members->Intersection(leaving)->Difference(given);
    const auto added = given.Difference(*group.members);
    if (removed->GetCount() == 0 && added->GetCount() == 0)
        return;
    if (std::size_t(removed->GetCount() + added->GetCount()) >= RecordStore::kStoredAsideFrom &&
        m_library.canChangeAside()) {
        changeMembersAside(group, removed->GetRecordIDs(), added->GetRecordIDs());
        return;
    }
    Transaction transaction(m_library);
    changeMembers(transaction, group, removed->GetRecordIDs(), added->GetRecordIDs());
    transaction.commit();
}

void GroupStore::takeMembers(GroupEntry& group, std::vector<RecordId> ids)
{
    Require(group.type != GroupType::Plain, Status::Failed);
    std::erase_if(ids, std::not_fn(admission(group)));
    read(group);
    group.members = CreateInstance<RecordList>(std::move(ids));
    group.membersUnsaved = true;
}

void GroupStore::changeMembers(Transaction& transaction, GroupEntry& group, std::span<const RecordId> removed,
                               std::span<const RecordId> added)
{
    if (removed.empty() && added.empty())
        return;
    read(transaction, group);
    storeMembers(transaction, group, removed, added);
    auto leaving = CreateInstance<RecordList>(std::vector(removed.begin(), removed.end()));
    transaction.afterCommit([&group, leaving, joining = std::vector(added.begin(), added.end())] {
        group.members->remove(*leaving);
        group.members->add(joining);
    });
    transaction.groupChanged(group.id);
}

void GroupStore::storeMembers(Transaction& transaction, const GroupEntry& group,
                              std::span<const RecordId> removed, std::span<const RecordId> added)
{
    m_library.sync().referencesChanged(
        transaction, StoreMembers(transaction.sql(), group.row, NumbersOf(removed), NumbersOf(added)));
}

// A statement for those that leave, one for those that join and one for the sync's notes of them all, rather
// than two statements for each: a third of dropping 1,000 references into a group of a library of a million.
ReferenceChanges GroupStore::StoreMembers(Connection& sql, std::int64_t row, std::span<const int> removed,
                                          std::span<const int> added)
{
    ReferenceChanges notes;
    notes.reserve(removed.size() + added.size());
    if (!removed.empty()) {
        ReferenceChanges leaving;
        for (const int number : removed)
            leaving.push_back({number, 0});
        sql.run(
            "DELETE FROM group_member WHERE group_row = ? AND record IN (SELECT first FROM number_pairs(?))",
            row, NumberPairs{leaving});
        for (const int number : removed)
            notes.push_back({number, SyncAction::Groups});
    }
    if (!added.empty()) {
        auto position =
            sql.integer("SELECT max(position) FROM group_member WHERE group_row = ?", row).value_or(0);
        ReferenceChanges joining;
        for (const int number : added) {
            joining.push_back({number, ++position});
            notes.push_back({number, SyncAction::Groups});
        }
        sql.run("INSERT OR REPLACE INTO group_member SELECT ?, first, second FROM number_pairs(?)", row,
                NumberPairs{joining});
    }
    std::ranges::sort(notes);
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

// As a move of many to the Trash: dropping a million references into a group held the window 6 to 9 s while
// SQLite stored the memberships. Should the change fail, the library reads the plain groups' members again.
void GroupStore::changeMembersAside(GroupEntry& group, std::span<const RecordId> removed,
                                    std::span<const RecordId> added)
{
    m_library.requireChangeable();
    group.members->remove(RecordList(std::vector(removed.begin(), removed.end())));
    group.members->add(added);
    m_library.changeAside(
        [row = group.row, leaving = NumbersOf(removed),
         joining = NumbersOf(added)](Connection& sql, std::int64_t nowMilliseconds) {
            SyncTracker::NoteReferences(sql, nowMilliseconds, StoreMembers(sql, row, leaving, joining));
            return std::vector<std::string>();
        },
        {}, {group.id}, QDateTime::currentMSecsSinceEpoch());
}

void GroupStore::removeFromAll(Transaction& transaction, std::span<const RecordId> ids,
                               ReferenceChanges* gathered)
{
    // Sorted, for halving: a list that found each member by halving would make its table of every id once
    // the members of all groups had taken more steps than that.
    std::vector<RecordId> sorted(ids.begin(), ids.end());
    std::ranges::sort(sorted);
    const auto gone = CreateInstance<RecordList>(sorted);
    // Members are records of the library itself: those of the Trash, which a restore or Empty Trash gives,
    // are in no group.
    std::vector<int> numbers;
    for (const RecordId& id : sorted) {
        if (id.database == m_library.keyOf(Place::Library))
            numbers.push_back(id.number);
    }
    if (!numbers.empty()) {
        const Leaving leaving = LeaveGroups(transaction.sql(), numbers, plainRows());
        for (const std::string& id : leaving.groups)
            transaction.groupChanged(id);
        if (gathered)
            gathered->insert(gathered->end(), leaving.records.begin(), leaving.records.end());
        else
            m_library.sync().referencesChanged(transaction, leaving.records);
    }
    transaction.afterCommit([this, gone] { (void)removeMembers(*gone); });
}

GroupStore::Leaving GroupStore::LeaveGroups(Connection& sql, std::span<const int> numbers,
                                            const PlainRows& plain)
{
    // One pass through the memberships of all groups, one statement for those that go and one for the sync's
    // notes of the records that left a group, rather than a query for each group and two statements for each
    // membership.
    Leaving leaving;
    std::unordered_map<std::int64_t, bool> changed;
    ReferenceChanges memberships;
    for (Rows rows = sql.query("SELECT group_row, record FROM group_member"); rows.next();) {
        const int number = static_cast<int>(rows.integer(1));
        if (!std::ranges::binary_search(numbers, number))
            continue;
        const auto group = plain.find(rows.integer(0));
        if (group == plain.end())
            continue;
        memberships.push_back({group->first, number});
        leaving.records.push_back({number, SyncAction::Groups});
        if (!std::exchange(changed[group->first], true))
            leaving.groups.push_back(group->second);
    }
    sql.run(
        "DELETE FROM group_member WHERE (group_row, record) IN (SELECT first, second FROM number_pairs(?))",
        NumberPairs{memberships});
    std::ranges::sort(leaving.records);
    leaving.records.erase(std::unique(leaving.records.begin(), leaving.records.end()), leaving.records.end());
    return leaving;
}

GroupStore::PlainRows GroupStore::plainRows() const
{
    PlainRows plain;
    for (const auto& [id, group] : m_entries) {
        if (group->type == GroupType::Plain)
            plain.emplace(group->row, id);
    }
    return plain;
}

// A group too long for each of those that go to be found in it by halving, as a smart group of a million, is
// left to its list; the others test each member by a bit for each number that goes, made once for all of
// them: tested among the records that went, the groups of thousands took 40 % of deleting 1,000 references
// of a million.
std::vector<std::string> GroupStore::removeMembers(const RecordList& gone, Library::LostMembers* lost)
{
    const std::span<const RecordId> ids = gone.GetRecordIDs();
    if (ids.empty())
        return {};
    // One set of them for all groups, made at the first that needs it: a quarter of a million deleted had
    // each group of thousands call a function for each member, and the groups not stored intersected apart.
    std::optional<NumberSet> set;
    bool made = false;
    std::vector<std::string> changed;
    m_countsAhead.reset();
    for (const auto& [id, group] : m_entries) {
        group->count.reset();
        if (!group->members)
            continue;
        const int count = group->members->GetCount();
        std::vector<RecordId> taken;
        std::vector<RecordId>* const losing = lost && group->row == 0 ? &taken : nullptr;
        if (losing) // Room that none of it fills is never touched.
            taken.reserve(std::min(std::size_t(count), ids.size()));
        if (std::size_t(count) > 64 * ids.size()) {
            group->members->remove(gone, losing);
        } else {
            if (!std::exchange(made, true))
                set = NumberSet::Of(ids);
            if (set)
                group->members->remove(*set, losing);
            else
                group->members->remove(gone, losing);
        }
        if (!taken.empty())
            lost->emplace_back(id, CreateInstance<RecordList>(std::move(taken)));
        if (group->type == GroupType::Plain && group->members->GetCount() != count)
            changed.push_back(id);
    }
    return changed;
}

void GroupStore::forgetPlainMembers()
{
    m_countsAhead.reset();
    for (const auto& [id, group] : m_entries) {
        if (group->type == GroupType::Plain) {
            group->members = nullptr;
            group->count.reset();
        }
    }
}

void GroupStore::setCurrent(GroupEntry& group, bool current)
{
    if (group.type != GroupType::Plain)
        read(group); // Else reading them would take the stored stamp back.
    group.stamp = current ? std::optional(m_library.changeCount()) : std::nullopt;
    group.membersUnsaved = true;
}

void GroupStore::saveComputedMembers(Transaction& transaction)
{
    for (const auto& [id, group] : m_entries) {
        if (!group->membersUnsaved || !group->members || !isStored(group->type) ||
            group->type == GroupType::Plain)
            continue;
        // A combined group also depends on other groups' members, which the change count doesn't follow.
        ComputedList list;
        if (group->type == GroupType::Smart && group->stamp)
            list.changeCount = *group->stamp;
        std::ranges::transform(group->members->GetRecordIDs(), std::back_inserter(list.numbers),
                               &RecordId::number);
        list.store(transaction.sql(), id);
        transaction.afterCommit([group] { group->membersUnsaved = false; });
    }
}

} // namespace Engine
