#pragma once

#include <map>
#include <string>
#include <vector>

namespace QMWebSync {

// A library that its owner shares with the account, or a group that someone shares with it.
struct SharedItem {
    std::wstring owner; // The e-mail address of the library's owner, or of the one who shared the group.
    std::wstring id;    // The library's id, or the group's GUID.
    std::wstring name;  // The group's name; empty for a library.
    bool readOnly = false;
};

// By library id, or by group GUID.
using SharedItemMap = std::map<std::wstring, SharedItem>;

// Someone of a shared library or of a shared group.
struct SharedLibraryUser {
    bool member = false; // Has joined the library; false for an open invitation and for a group's people.
    bool readOnly = false;
    std::wstring user;  // The e-mail address of the invited, or the display name of a member.
    std::wstring token; // The member's or the invitation's token; for a shared group, its GUID.
};

using SharedUserList = std::vector<SharedLibraryUser>;

} // namespace QMWebSync
