#pragma once

#include "desktop/shell/messages/MessageBus.h"
#include "web/sync/SharedItems.h"

// What the share dialog asks of its library's sharing controller, on the library's messages(). `groupId` is
// the id of the shared group in the library, empty for the whole library. Each answers whether the online
// service did it; a failure has been told to the user.

struct InviteMembers : Controller::Message<34088> {
    std::string groupId;
    std::vector<std::wstring> addresses;
    std::wstring text;
    bool readOnly = true;
};

// Everybody who shares the library or the group, in the service's order, and the library's seats.
struct GetSharingDetails : Controller::Message<34089> {
    static constexpr long kDefaultSeats = 14;

    std::string groupId;
    QMWebSync::SharedUserList people;
    long seats = kDefaultSeats;
};

struct ReinviteMember : Controller::Message<34090> {
    std::string groupId;
    QMWebSync::SharedLibraryUser person;
};

struct RevokeMember : Controller::Message<34091> {
    std::string groupId;
    QMWebSync::SharedLibraryUser person;
};

// Read only becomes read and write, and the other way round.
struct SwitchPermission : Controller::Message<34095> {
    std::string groupId;
    QMWebSync::SharedLibraryUser person;
};

// A sync has listed the groups that other accounts share with this one, by GUID.
struct SharedGroupsArrived : Controller::Message<34371> {
    QMWebSync::SharedItemMap groups;
};
