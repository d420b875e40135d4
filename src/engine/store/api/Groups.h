/*
 * Declares the handle through which callers manage a library's groups. It keeps a counted
 * reference to the library, so the Library object outlives the handle's use of it even once the
 * library is closed.
 */
#pragma once

#include "engine/store/Library.h"
#include "services/IGroups.h"

namespace Engine {

// A handle on a library's GroupStore.
class Groups final : public CBaseObject<OVServices::IGroups> {
public:
    explicit Groups(Library& library) : m_library(&library) {}
    // Works just for an IGroups that is this class, and throws for another.
    static Library& LibraryOf(IGroups& groups);

    Status CreateGroup(std::string_view name, OVServices::GroupType type,
                       const OVServices::IRecordList* records, CBasePtr<OVServices::IGroup>& group) override;
    Status DeleteGroup(std::string_view id) override;
    Status GetGroup(std::string_view id, CBasePtr<OVServices::IGroup>& group) override;
    int GetGroupCount(OVServices::GroupType type) const override;
    std::vector<std::string> GetGroupIDs(OVServices::GroupType type, bool ascending) const override;
    void SortGroupIDs(std::vector<std::string>& ids, bool ascending) const override;

private:
    CBasePtr<Library> m_library;
};

} // namespace Engine
