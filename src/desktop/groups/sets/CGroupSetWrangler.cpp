/*
 * Keeps all the sets of the pane in one vector, m_entries, whose order is the pane's order. The
 * fixed sets must be registered first, because indexes below kFixedSets are taken to be theirs;
 * buildSetList then appends the user's sets from the library. An entry may stand without a set,
 * which holds the place of a built-in one until RegisterSet supplies it. Changes to order or
 * collapsing only raise m_changed, and saveSetList writes them if m_writable allows.
 */
#include "desktop/groups/sets/CGroupSetWrangler.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/sets/CUserGroupSet.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/groups/sets/SaveErrors.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"

#include <QScopeGuard>

using namespace OVServices;
using Quillmark::GroupSetListEntry;

void CGroupSetWrangler::buildSetList(CGroupController& controller)
{
    m_groups = controller.userGroups();
    const auto extension = GetGroupsExtension();
    std::vector<GroupSetListEntry> listed;
    std::vector<Quillmark::StoredGroupSet> stored;
    const bool listRead = CheckStatus("IDS_GROUPSET_LOAD_ERROR", extension->ReadSetList(*m_groups, listed));
    const bool setsRead = extension->GetGroupSets(*m_groups, stored) == Status::Ok;
    // If the list couldn't be read, writing would replace the stored one with whatever is known
    // here, so that is ruled out until the next build.
    m_writable = listRead && !controller.library().getUserDatabase()->IsReadOnly();
    // Registering the fixed sets has raised the flag, though they aren't stored.
    m_changed = false;

    // The list goes first because it alone gives the order and the collapsed state.
    for (const auto& [id, collapsed] : listed)
        addStoredSet(controller, id, collapsed);
    // A set is stored before the list is, so one may be missing from it.
    for (const auto& set : stored)
        addStoredSet(controller, set.id, false);
    // Both reads must have succeeded, or a library whose sets merely couldn't be read would be
    // given default ones.
    if (listRead && setsRead && userSets().empty())
        buildDefaultList(controller);
}

void CGroupSetWrangler::rereadStoredSets(CGroupController& controller)
{
    const auto extension = GetGroupsExtension();
    std::vector<GroupSetListEntry> listed;
    std::vector<Quillmark::StoredGroupSet> stored;
    // Nothing is touched unless both reads succeed; a failed one would look as if sets had been
    // deleted.
    if (!m_groups || extension->ReadSetList(*m_groups, listed) != Status::Ok ||
        extension->GetGroupSets(*m_groups, stored) != Status::Ok)
        return;
    const auto kept = [&](const std::string& id) {
        return std::ranges::count(listed, id, &GroupSetListEntry::id) > 0 ||
               std::ranges::count(stored, id, &Quillmark::StoredGroupSet::id) > 0;
    };
    // userSets answers a separate vector, so removing entries doesn't disturb the loop.
    for (CUserGroupSet* set : userSets()) {
        if (kept(set->GetSetId()))
            set->reread(m_groups);
        else
            RemoveSet(set->GetSetId());
    }
    // Sets already in the pane are skipped, so they keep their present place and collapsed state,
    // and only new ones are appended.
    for (const auto& [id, collapsed] : listed)
        addStoredSet(controller, id, collapsed);
    for (const auto& set : stored)
        addStoredSet(controller, set.id, false);
}

void CGroupSetWrangler::addStoredSet(CGroupController& controller, const std::string& setId, bool collapsed)
{
    // An index below the number of entries means that the set is present, so a set both listed and
    // stored is added once.
    if (setId == kRetiredSetId || indexOf(setId) < std::ssize(m_entries))
        return;
    Entry& entry = m_entries.emplace_back(setId, collapsed);
    // A built-in set is made by its own feature, so here it gets only an entry that keeps its
    // place and collapsed state.
    if (std::ranges::count(kBuiltInSetIds, setId) == 0)
        entry.set = std::make_unique<CUserGroupSet>(controller, CSetStorageHelper::loadSet(m_groups, setId));
}

void CGroupSetWrangler::buildDefaultList(CGroupController& controller)
{
    // As a library opens for the first time: the window doesn't wait for the disk to have the list, which the
    // next opening makes again if it is lost.
    const CBasePtr<IDatabase> library = controller.library().getUserDatabase();
    const bool deferred = m_writable && library->SetSyncDeferred(true) == Status::Ok;
    // The guard ends the deferral on every way out, after the list has been saved below.
    const auto durable = qScopeGuard([&] {
        if (deferred)
            std::ignore = library->SetSyncDeferred(false);
    });
    const auto add = [&](std::string_view nameKey, GroupType type) {
        CSetStorageHelper storage(m_groups, Common::LocalString(nameKey), m_groups->GetGroupIDs(type));
        // Saving comes before registering, as the storage is then moved into the set. In a library
        // that can't be written, the default sets exist only in memory.
        if (m_writable)
            storage.saveSet();
        RegisterSet(std::make_unique<CUserGroupSet>(controller, std::move(storage)));
    };
    add("IDS_CUSTOM_GROUP_HEADER", GroupType::Plain);
    if (m_groups->GetGroupCount(GroupType::Smart) > 0)
        add("IDS_SMART_GROUP_HEADER", GroupType::Smart);
    saveSetList();
}

void CGroupSetWrangler::saveSetList(bool tellFailure)
{
    if (!m_changed || !m_writable)
        return;
    std::vector<GroupSetListEntry> list;
    // Entries still without a set are written too, so a built-in one keeps its place even if its
    // feature never registers it. There must be at least kFixedSets entries.
    for (const Entry& entry : std::span(m_entries).subspan(kFixedSets))
        list.push_back({entry.id, entry.collapsed});
    const Status status = GetGroupsExtension()->WriteSetList(*m_groups, list);
    // After a failure the flag stays up, so the next call tries again.
    m_changed = tellFailure ? !CheckSetSaved(status) : status != Status::Ok;
}

void CGroupSetWrangler::RegisterSet(std::unique_ptr<CGroupSetController> set, int position)
{
    const std::string id = set->GetSetId();
    const int count = static_cast<int>(m_entries.size());
    // A listed set fills its waiting entry, and the order stays as it was. If the entry already
    // has a set, the new one is discarded.
    if (const int listed = indexOf(id); listed < count) {
        if (!m_entries[listed].set)
            m_entries[listed].set = std::move(set);
        return;
    }
    // With 5 entries, position 1 gives index 3, while position 9 and the default -1 both give 5,
    // the end.
    const int index = position < 0 ? count : std::min(kFixedSets + position, count);
    m_entries.insert(m_entries.begin() + index, Entry{id, false, std::move(set)});
    m_changed = true;
}

void CGroupSetWrangler::RemoveSet(std::string_view setId)
{
    if (const int index = indexOf(setId); index < std::ssize(m_entries)) {
        // The id may be a view into the very set that is destroyed here, as in rereadStoredSets,
        // so it mustn't be read after this.
        m_entries.erase(m_entries.begin() + index);
        m_changed = true;
    }
}

bool CGroupSetWrangler::canMoveAfter(std::string_view setId, std::string_view predecessorId) const
{
    const int from = indexOf(setId);
    const int before = kFixedSets + positionAfter(predecessorId);
    // The target index is counted with the set still in place. Equal to from, the set already
    // follows the predecessor; equal to from + 1, it would follow itself.
    return from >= kFixedSets && from < std::ssize(m_entries) && before != from && before != from + 1;
}

bool CGroupSetWrangler::moveAfter(std::string_view setId, std::string_view predecessorId)
{
    if (!canMoveAfter(setId, predecessorId))
        return false;
    const int from = indexOf(setId);
    const int before = kFixedSets + positionAfter(predecessorId);
    Entry entry = std::move(m_entries[from]);
    m_entries.erase(m_entries.begin() + from);
    // Erasing shifts later entries down by one. With fixed sets at 0 and 1 and A, B, C at 2 to 4,
    // moving A after C gives before 5, so A goes in at 4 and the order is B, C, A.
    m_entries.insert(m_entries.begin() + (before > from ? before - 1 : before), std::move(entry));
    m_changed = true;
    return true;
}

int CGroupSetWrangler::indexOf(std::string_view setId) const
{
    return static_cast<int>(std::ranges::find(m_entries, setId, &Entry::id) - m_entries.begin());
}

int CGroupSetWrangler::positionAfter(std::string_view setId) const
{
    // A fixed predecessor gives 0, the first place after the fixed sets, and an unknown one gives
    // the end. The clamp needs at least kFixedSets entries.
    return std::clamp(indexOf(setId) + 1, kFixedSets, static_cast<int>(m_entries.size())) - kFixedSets;
}

CGroupSetController* CGroupSetWrangler::find(std::string_view setId) const
{
    const int index = indexOf(setId);
    return index < std::ssize(m_entries) ? m_entries[index].set.get() : nullptr;
}

CUserGroupSet* CGroupSetWrangler::findUserSet(std::string_view setId) const
{
    // The cast gives null both when nothing is found and when the set is of another type.
    return dynamic_cast<CUserGroupSet*>(find(setId));
}

std::vector<CGroupSetController*> CGroupSetWrangler::all() const
{
    std::vector<CGroupSetController*> sets;
    for (const Entry& entry : m_entries) {
        if (entry.set)
            sets.push_back(entry.set.get());
    }
    return sets;
}

std::vector<CUserGroupSet*> CGroupSetWrangler::userSets() const
{
    std::vector<CUserGroupSet*> sets;
    for (const Entry& entry : m_entries) {
        if (auto* set = dynamic_cast<CUserGroupSet*>(entry.set.get()))
            sets.push_back(set);
    }
    return sets;
}

bool CGroupSetWrangler::isCollapsed(std::string_view setId) const
{
    const int index = indexOf(setId);
    return index < std::ssize(m_entries) && m_entries[index].collapsed;
}

void CGroupSetWrangler::setCollapsed(std::string_view setId, bool collapsed)
{
    // The flag is only ever raised here, so a change still to be saved isn't lost when the same
    // state is set again. An unknown id is ignored.
    if (const int index = indexOf(setId); index < std::ssize(m_entries))
        m_changed |= std::exchange(m_entries[index].collapsed, collapsed) != collapsed;
}
