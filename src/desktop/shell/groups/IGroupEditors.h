#pragma once

#include <string>
#include <string_view>

class ILibraryWindow;

namespace Common {
class CSetSearchQuery;
struct SearchSpec;
} // namespace Common

// The dialogs that define smart and combined groups. The search feature offers this through
// Providers::application() in its initialize(); only then are there commands to create and edit such groups.
//
// Each is modal to the library's window and answers whether the user has confirmed it, with the name and the
// definition filled in. The caller stores them. `groupId` is empty for a new group.
class IGroupEditors {
public:
    virtual bool editSmartGroup(ILibraryWindow& library, std::string_view groupId, std::wstring& name,
                                Common::SearchSpec& search) = 0;
    // ILibraryGroups::groupSets lists the groups to choose from. A term may name one that has been deleted.
    virtual bool editCombinedGroup(ILibraryWindow& library, std::string_view groupId, std::wstring& name,
                                   Common::CSetSearchQuery& query) = 0;

protected:
    ~IGroupEditors() = default;
};
