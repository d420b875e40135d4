/*
 * Declares the group set service, which holds no library of its own: each call works on the
 * library of the IGroups it is given.
 */
#pragma once

#include "services/IGroupsExtension.h"

namespace Engine {

// Service 117: group sets, which the engine only stores.
class GroupsExtension final : public CBaseObject<Quillmark::IGroupsExtension> {
public:
    Status ReadSetList(OVServices::IGroups& groups, std::vector<Quillmark::GroupSetListEntry>& sets) override;
    Status WriteSetList(OVServices::IGroups& groups,
                        std::span<const Quillmark::GroupSetListEntry> sets) override;
    Status ReadSet(OVServices::IGroups& groups, std::string_view setId,
                   Quillmark::StoredGroupSet& set) override;
    // `movedGroupId` names a group whose own change is recorded for sync in the same transaction
    // as the set.
    Status WriteSet(OVServices::IGroups& groups, const Quillmark::StoredGroupSet& set,
                    std::string_view movedGroupId = {}) override;
    Status DeleteSet(OVServices::IGroups& groups, std::string_view setId) override;
    Status GetGroupSets(OVServices::IGroups& groups, std::vector<Quillmark::StoredGroupSet>& sets) override;
};

} // namespace Engine
