#pragma once

#include "services/IGroupsExtension.h"

// The name and the members of one user group set. Each change is stored at once; one that can't be is
// reported, and then nothing has changed.
class CSetStorageHelper {
public:
    // A new set, which is not stored yet.
    CSetStorageHelper(CBasePtr<OVServices::IGroups> groups, std::string name,
                      std::vector<std::string> members = {});
    // One that can't be read is reported, stays empty and refuses every change, so that what is stored
    // survives.
    static CSetStorageHelper loadSet(CBasePtr<OVServices::IGroups> groups, std::string_view setId);

    const Quillmark::StoredGroupSet& set() const { return m_set; }

    bool saveSet() { return store(m_set); }
    bool addMember(std::string_view groupId);
    bool removeMember(std::string_view groupId);
    bool setName(std::string name);

private:
    // With the group that joins or leaves the set, if one does.
    bool store(Quillmark::StoredGroupSet changed, std::string_view movedGroupId = {});

    CBasePtr<OVServices::IGroups> m_groups;
    Quillmark::StoredGroupSet m_set;
    Status m_loadStatus = Status::Ok;
};
