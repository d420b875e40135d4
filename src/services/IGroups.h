#pragma once

#include "services/IBase.h"
#include "services/IGroup.h"
#include "services/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace OVServices {

// The groups of one library.
class IGroups : public Orvane::IBase {
public:
    // For an automatic group of that name that exists, answers it, with `records` as its members if they are
    // given.
    virtual Status CreateGroup(std::string_view name, GroupType type, const IRecordList* records,
                               CBasePtr<IGroup>& group) = 0;
    virtual Status DeleteGroup(std::string_view id) = 0;
    virtual Status GetGroup(std::string_view id, CBasePtr<IGroup>& group) = 0;
    virtual int GetGroupCount(GroupType type) const = 0;
    // Ordered by name.
    virtual std::vector<std::string> GetGroupIDs(GroupType type, bool ascending = true) const = 0;
    virtual void SortGroupIDs(std::vector<std::string>& ids, bool ascending) const = 0;
};

} // namespace OVServices
