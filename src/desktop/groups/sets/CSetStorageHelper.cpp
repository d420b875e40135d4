/*
 * Keeps one user group set in step with the library's store. Each change is made on a copy,
 * written with WriteSet, and taken into m_set only once that succeeds, so a failed write leaves
 * the set in memory as it was.
 */
#include "desktop/groups/sets/CSetStorageHelper.h"

#include "desktop/groups/sets/SaveErrors.h"
#include "foundation/identity/Uuid.h"
#include "gateway/Accessors.h"

using OVServices::IGroups;
using Quillmark::StoredGroupSet;

CSetStorageHelper::CSetStorageHelper(CBasePtr<IGroups> groups, std::string name,
                                     std::vector<std::string> members)
    : m_groups(std::move(groups)), m_set{NewUuidText(), std::move(name), std::move(members)}
{
}

CSetStorageHelper CSetStorageHelper::loadSet(CBasePtr<IGroups> groups, std::string_view setId)
{
    CSetStorageHelper storage(std::move(groups), {});
    // The constructor has drawn a fresh id. The listed one replaces it before the read, so that a
    // set which is NotFound is later written under the id it is listed by.
    storage.m_set.id = setId;
    // A set that is listed but was never stored has nothing to lose.
    if (const Status status = GetGroupsExtension()->ReadSet(*storage.m_groups, setId, storage.m_set);
        status != Status::NotFound && !CheckStatus("IDS_GROUPSET_LOAD_ERROR", status))
        storage.m_loadStatus = status;
    return storage;
}

bool CSetStorageHelper::addMember(std::string_view groupId)
{
    // A member already there counts as success without a write, which also keeps ids from being
    // added twice.
    if (std::ranges::count(m_set.memberIds, groupId) > 0)
        return true;
    StoredGroupSet changed = m_set;
    changed.memberIds.emplace_back(groupId);
    return store(std::move(changed), groupId);
}

bool CSetStorageHelper::removeMember(std::string_view groupId)
{
    StoredGroupSet changed = m_set;
    if (std::erase(changed.memberIds, groupId) == 0)
        return true;
    return store(std::move(changed), groupId);
}

bool CSetStorageHelper::setName(std::string name)
{
    StoredGroupSet changed = m_set;
    changed.name = std::move(name);
    return changed.name == m_set.name || store(std::move(changed));
}

bool CSetStorageHelper::store(StoredGroupSet changed, std::string_view movedGroupId)
{
    // The load status comes first: after a failed read WriteSet is never reached, so the empty set
    // in memory can't replace the stored one.
    if (!CheckSetSaved(m_loadStatus) ||
        !CheckSetSaved(GetGroupsExtension()->WriteSet(*m_groups, changed, movedGroupId)))
        return false;
    m_set = std::move(changed);
    return true;
}
