#pragma once

#include "services/IRecordList.h"
#include "services/Status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OVServices {

// FullText: the results of finding full text, which last until the library closes.
enum class GroupType {
    Automatic = 2,
    Plain = 3,
    Smart = 4,
    OnlineSearch = 6,
    FullText = 7,
    Combined = 8,
    Shared = 9
};

// A group and, as a list, its present members. Its id is unique across libraries.
//
// Plain, smart and combined groups are stored; the others last until the library closes, and can be made in a
// read-only one. Only a plain group's members are a change to the library: all others change silently, in
// memory. Records of another library are refused.
class IGroup : public IRecordList {
public:
    virtual GroupType GetType() const = 0;
    virtual std::string GetID() const = 0;
    virtual std::string GetName() const = 0;
    virtual Status SetName(std::string_view name) = 0;
    // A named text kept with the group, such as its search. NoProperty when it was never set.
    virtual Status GetRule(std::string_view name, std::string& value) const = 0;
    // An empty value removes it.
    virtual Status SetRule(std::string_view name, std::string_view value) = 0;
    // A computed group's members become these, which must all differ, held as they are: a copy of a million
    // touched 16 MB afresh on the window's thread. A plain group, whose members are stored as changes of the
    // library, answers Failed.
    virtual Status TakeRecords(std::vector<RecordId> ids) = 0;
};

} // namespace OVServices
