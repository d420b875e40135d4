#pragma once

#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/sync/SyncActivationDlg.h"
#include "services/IProgress.h"
#include "services/ISyncService.h"
#include "web/TransferDetails.h"

#include <string>
#include <string_view>

class QWidget;

// The online account that libraries sync with: its e-mail address is the setting "SyncUserName", its
// password is in the keychain under that address.
namespace Quillmark::SyncHelper {

using Bag = CBasePtr<Transfer::ITransferDetails>;

// 0, or the sync layer's status with its message for the user (empty when cancelled).
struct SignInResult {
    int status = 0;
    std::wstring message;
    std::wstring serverErrorCode;
};

// The service refused the account's password. Periodic sync stays off after it until the account changes.
inline constexpr std::wstring_view kRefusedCredentials = L"Server.AuthenticationToken.invalidUserCredentials";

// Told to every window when the stored account, or the library that syncs with it, has changed.
struct SyncAccountChanged : ApplicationBroadcast {};

SyncAccount StoredAccount();
// Both the address and the password are there.
bool is_configured();
// An address is there whose password the keychain didn't give: it refused, or didn't answer in time.
bool password_unreadable();
// An empty address or password leaves none stored. False when the keychain refuses the password. Another
// address or password than the stored one ends a refusal of the stored one. Tells SyncAccountChanged.
[[nodiscard]] bool StoreAccount(const std::wstring& user, const std::wstring& password);

// A bag for calls of the sync service: its address with this program's identifier, and the limits; with the
// id of a library that someone shares, for calls about that library.
Bag init_settings(const std::string& sharedLibraryId = {});
// Signs in afresh with these. The progress's cancel ends the wait at once, with status 18.
SignInResult authenticate(const Bag& details, OVServices::IProgress* progress, const std::wstring& user,
                          const std::wstring& password);
// Creates an account of that address and password, which then signs in with them.
SignInResult sign_up(const Bag& details, OVServices::IProgress* progress, const std::wstring& user,
                     const std::wstring& password);
// The service asked for the account to be registered again: true once the user has, or has signed up for
// another one, which is then the stored account.
bool do_activation_signup(QWidget* parent);
// Asks for the account until signing in with it works or the user cancels. What was typed is stored
// either way, the password only once the service has taken it. True when an account is there to sync with.
// The dialog starts with the stored account, or with an address and password the user has typed elsewhere.
bool do_sync_activation(QWidget* parent, SignInPurpose purpose, const std::wstring& user = {},
                        const std::wstring& password = {});

// The libraries that others share with the stored account, into the SharedItemMap at "keySharedLibraryMap",
// after asking for an account when there is none; false when the user cancelled that. Waits as the calls
// below, and throws as they do.
bool list_shared_libraries(const Bag& details, QWidget* parent);

// The sharing calls of the owner of a library. Each signs in with the stored account first, which puts the
// account's library id under "keyUID", and waits with a progress window, whose cancel ends it at once. They
// throw the status of a failure, with its message under "keyMessageRecordTransfer".

// Signs in and nothing more: the token is under "keyAuthTokenRecordTransfer" afterwards.
void sign_in(const Bag& details);
// The people of the library into the SharedUserList at "keySharedUserList", and its "keyMaxSeats".
void get_library_details(const Bag& details);
// The people of the group "keyGroupID" into the list at "keySharedUserList".
void get_shared_group_details(const Bag& details);
// "keyInviteList", "keyInviteMessage", "keyReadOnly".
void invite_members(const Bag& details);
void reinvite_member(const Bag& details); // "keyEmail"
void revoke_member(const Bag& details);   // "keyToken"
// "keyReadOnly" for the member of "keyToken", or the invitation of "keyEmail" when that isn't empty.
void update_permission(const Bag& details);
// The group "keyGroupID" with the people of "keyInviteList", "keyInviteMessage" and "keyReadOnly".
void share_group(const Bag& details);
void revoke_group_member(const Bag& details);            // "keyGroupID", "keyEmail"
void update_shared_group_permission(const Bag& details); // "keyGroupID", "keyEmail", "keyReadOnly"

} // namespace Quillmark::SyncHelper
