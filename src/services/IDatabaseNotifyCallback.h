#pragma once

#include "services/IBase.h"
#include "services/RecordId.h"

#include <string_view>
#include <vector>

namespace OVServices {

// What a change did to one database's records.
struct RecordChanges {
    std::vector<RecordId> created;
    std::vector<RecordId> changed;
    std::vector<RecordId> deleted;
    // Found unreadable, which lists leave out as they do deleted ones; what is stored keeps them.
    std::vector<RecordId> damaged;
};

// Hears of a library's changes, those in its Trash too, after they are stored and before the changing
// call returns. One transaction is one notification, however many records it touched. A record found damaged
// is told of once, on the main thread, after the reading that found it.
class IDatabaseNotifyCallback : public Orvane::IBase {
public:
    virtual void OnRecordsChanged(const RecordChanges& changes) = 0;
    virtual void OnGroupChanged(std::string_view groupId) = 0;
    virtual void OnGroupDeleted(std::string_view groupId) = 0;
    // The stored sets have changed: which groups a set holds, its name, or the sets there are.
    virtual void OnGroupSetsChanged() = 0;
    virtual void OnDatabaseClosed() = 0;
};

} // namespace OVServices
