/*
 * Creates, finds, deletes, counts and sorts a library's groups by way of its GroupStore. Each
 * Group handed out is a new handle on an entry shared with the store, so several handles can stand
 * for one group. Counting and listing read the entries through entriesOf, which makes a closed
 * library look empty, while the calls that return a Status go to the store inside Guard.
 */
#include "engine/store/api/Groups.h"

#include "engine/core/Guard.h"
#include "engine/store/api/Group.h"
#include "foundation/text/Collator.h"
#include "foundation/text/Utf8.h"

using namespace OVServices;

namespace Engine {

namespace {

// A closed library has none.
const GroupStore::Entries& entriesOf(const Library& library)
{
    static const GroupStore::Entries none;
    return library.isOpen() ? library.groups().entries() : none;
}

} // namespace

Library& Groups::LibraryOf(IGroups& groups)
{
    // The cast is to a reference, so an IGroups of another class throws std::bad_cast and gives no
    // null to test for.
    return *dynamic_cast<Groups&>(groups).m_library;
}

Status Groups::CreateGroup(std::string_view name, GroupType type, const IRecordList* records,
                           CBasePtr<IGroup>& group)
{
    return Guard(
        [&] { group = CreateInstance<Group>(*m_library, m_library->groups().create(name, type, records)); });
}

Status Groups::DeleteGroup(std::string_view id)
{
    // Handles on the group outlive this, since they share its entry, but their changes then fail
    // with NotFound.
    return Guard([&] { m_library->groups().remove(id); });
}

Status Groups::GetGroup(std::string_view id, CBasePtr<IGroup>& group)
{
    return Guard([&] { group = CreateInstance<Group>(*m_library, m_library->groups().find(id)); });
}

int Groups::GetGroupCount(GroupType type) const
{
    return static_cast<int>(std::ranges::count(entriesOf(*m_library), type,
                                               [](const auto& entry) { return entry.second->type; }));
}

std::vector<std::string> Groups::GetGroupIDs(GroupType type, bool ascending) const
{
    std::vector<std::string> ids;
    for (const auto& [id, group] : entriesOf(*m_library)) {
        if (group->type == type)
            ids.push_back(id);
    }
    SortGroupIDs(ids, ascending);
    return ids;
}

void Groups::SortGroupIDs(std::vector<std::string>& ids, bool ascending) const
{
    static const Collator collator({}, Collator::Case::Ignore, Collator::Digits::AsNumbers);
    static const GroupEntry unknown{};
    const auto& entries = entriesOf(*m_library);
    // Each name is collated once, into its key: comparing the names collated both at each of the some
    // 10,000 comparisons that 1,000 groups take.
    struct Keyed {
        std::string key;
        const GroupEntry* entry;
        std::string id;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(ids.size());
    for (std::string& id : ids) {
        const auto found = entries.find(id);
        // An id the store doesn't know is kept and sorted as a group without a name, so the list
        // comes back with as many ids as it had.
        const GroupEntry& entry = found == entries.end() ? unknown : *found->second;
        // The id is moved out, leaving ids with emptied strings until the transform below puts
        // them back in order.
        keyed.push_back({collator.sortKey(Common::UTF8ToWide(entry.name)), &entry, std::move(id)});
    }
    std::ranges::sort(keyed, [&](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        // Descending order turns round the names alone: with ascending false, a larger key gives
        // false == false, so it goes first. Equal names stay in ascending order of row and then id
        // either way.
        return order == 0 ? std::tie(a.entry->row, a.entry->id) < std::tie(b.entry->row, b.entry->id)
                          : (order < 0) == ascending;
    });
    std::ranges::transform(keyed, ids.begin(), [](Keyed& one) { return std::move(one.id); });
}

} // namespace Engine
