#pragma once

#include "services/IBase.h"
#include "services/IGroups.h"
#include "services/Status.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// A group set as the library keeps it.
struct StoredGroupSet {
    std::string id;
    std::string name;
    std::vector<std::string> memberIds;
    std::int64_t modified = 0; // When it got its name, in milliseconds since 1970. Ignored in writing.
};

// A place in the library's ordered list of group sets.
struct GroupSetListEntry {
    std::string id;
    bool collapsed = false;
};

// Stores how a library's groups are arranged in sets.
class IGroupsExtension : public Orvane::IBase {
public:
    // An empty list when none was ever stored; a failure when it can't be read.
    virtual Status ReadSetList(OVServices::IGroups& groups, std::vector<GroupSetListEntry>& sets) = 0;
    virtual Status WriteSetList(OVServices::IGroups& groups, std::span<const GroupSetListEntry> sets) = 0;
    // NotFound when the set was never stored.
    virtual Status ReadSet(OVServices::IGroups& groups, std::string_view setId, StoredGroupSet& set) = 0;
    // A group that has joined or left the set is noted for sync, as having moved to another set, in the same
    // change.
    virtual Status WriteSet(OVServices::IGroups& groups, const StoredGroupSet& set,
                            std::string_view movedGroupId = {}) = 0;
    virtual Status DeleteSet(OVServices::IGroups& groups, std::string_view setId) = 0;
    // Every stored set, in list order.
    virtual Status GetGroupSets(OVServices::IGroups& groups, std::vector<StoredGroupSet>& sets) = 0;
};

} // namespace Quillmark
