/*
 * Keeps the address and password of the online account and runs the sync service's calls with
 * them. Both are read afresh when needed: the address from the settings, the password from the
 * keychain entry under that address. The sharing calls go through SignedIn, which signs in with
 * the stored account first and lets a failure out as a thrown int. authenticate and sign_up take
 * the account from their caller instead, and Outcome turns a thrown status into their result.
 * do_sync_activation joins the two halves: it shows the dialog, tries the account, and stores the
 * password once the service has taken it.
 */
#include "desktop/sync/SyncAccount.h"

#include "desktop/shell/messages/MessageBus.h"
#include "desktop/sync/SyncSignUpDlg.h"
#include "foundation/failure/Alert.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "platform/settings/Keychain.h"
#include "web/SitePrefs.h"
#include "web/sync/SyncFailures.h"
#include "web/sync/SyncOperations.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"
#include "widgets/progress/ProgressCallback.h"

#include <functional>

namespace Quillmark::SyncHelper {

namespace {

using Common::Preferences::strSyncUserName;

const QString kKeychainService(kSyncKeychainService);

// Turns a nonzero status of SetInfo into a thrown int, as the sync calls report theirs, so a bag
// that can't be filled ends a sign-in before the server is asked.
void Put(const Bag& bag, const wchar_t* key, const std::wstring& value)
{
    if (const int status = bag->SetInfo(key, value.c_str()))
        throw status;
}

// Without an address the keychain isn't asked. A read that yields no value comes out as an empty
// string, so only `refused` tells a refusal from a password that was never kept. It is reset
// first, so the early return can't leave an old value in it.
std::wstring StoredPassword(const std::wstring& user, bool* refused = nullptr)
{
    if (refused)
        *refused = false;
    if (user.empty())
        return {};
    return Platform::Keychain::read(kKeychainService, QString::fromStdWString(user), refused)
        .value_or(QString())
        .toStdWString();
}

// Signs in afresh: a token of another account must not stand in for this one.
void SignIn(CSyncSoapServer& server, const Bag& details, const std::wstring& user,
            const std::wstring& password)
{
    Put(details, Transfer::kUser, user);
    Put(details, Transfer::kPassword, password);
    Put(details, Transfer::kAuthToken, L"");
    Put(details, Transfer::kUpdateSequenceNum, L"");
    QMWebSync::Authenticate(server, details);
    QMWebSync::GetAccountInfo(server, details);
}

// Cancel asks whether to give up a call that changes something on the server, which may be done already; a
// call that only signs in or reads ends at once.
enum class Changes { Nothing, Server };

void SignedIn(const Bag& details, const std::function<void(CSyncSoapServer&)>& call,
              Changes changes = Changes::Nothing)
{
    // Made before the server, which gets a bare pointer to it, and so released after it, also when
    // a status is thrown through here.
    const CBasePtr<OVServices::IProgress> progress =
        changes == Changes::Server ? CreateProgressCallback() : CreateUndoableProgress();
    CSyncSoapServer server(progress.get());
    const std::wstring user = strSyncUserName.value();
    SignIn(server, details, user, StoredPassword(user));
    call(server);
}

// The one bag carries the arguments of the operation and, once SignIn has run, what the sign-in
// left there.
void Request(const Bag& details, QMWebSync::Operation operation)
{
    SignedIn(
        details, [&](CSyncSoapServer& server) { QMWebSync::Request(server, operation, details); },
        Changes::Server);
}

} // namespace

SyncAccount StoredAccount()
{
    const std::wstring user = strSyncUserName.value();
    return {Common::ToUTF8(user), Common::ToUTF8(StoredPassword(user))};
}

// Reads the keychain on each call. A refused read gives an empty password and so false here,
// although an address is stored; password_unreadable tells that case from an account that isn't
// set up.
bool is_configured()
{
    const SyncAccount account = StoredAccount();
    return !account.user.empty() && !account.password.empty();
}

bool password_unreadable()
{
    bool refused = false;
    (void)StoredPassword(strSyncUserName.value(), &refused);
    return refused;
}

namespace {

// The result speaks for the password only: the address is set even when false comes back. For
// example, with address a stored, storing b with password p removes a's keychain entry, sets the
// address to b and writes p under b.
bool storeAccount(const std::wstring& user, const std::wstring& password)
{
    const std::wstring previous = strSyncUserName.value();
    // Compares with the old address and its password, so it has to run before both are replaced
    // below. An empty new password doesn't end the refusal, because do_sync_activation may store a
    // new address without one before the service has accepted it.
    if (Common::Preferences::strSyncLastError.value() == kRefusedCredentials && !user.empty() &&
        !password.empty() && (user != previous || password != StoredPassword(previous))) {
        Common::Preferences::strSyncLastError = std::wstring();
        Common::Preferences::strSyncLastErrorMessage = std::wstring();
    }
    // Once the setting names another address, nothing would lead to the old entry any more.
    if (!previous.empty() && previous != user)
        (void)Platform::Keychain::remove(kKeychainService, QString::fromStdWString(previous));
    strSyncUserName = user;
    if (user.empty())
        return true;
    // Having nothing to remove is a success too: when remove reports false, a password that reads
    // back as empty still counts as gone.
    if (password.empty())
        return Platform::Keychain::remove(kKeychainService, QString::fromStdWString(user)) ||
               StoredPassword(user).empty();
    return Platform::Keychain::write(kKeychainService, QString::fromStdWString(user),
                                     QString::fromStdWString(password));
}

} // namespace

bool StoreAccount(const std::wstring& user, const std::wstring& password)
{
    const bool stored = storeAccount(user, password);
    // Sent after storing, so that receivers read the new account, and also when the keychain
    // refused the password, because the address may have changed all the same.
    Controller::MessageBus::application().Send(SyncAccountChanged{});
    return stored;
}

Bag init_settings(const std::string& sharedLibraryId)
{
    return QMWebSync::NewSyncBag(sharedLibraryId);
}

namespace {

// The outcome of calls with the account, with the message of a failure for the user.
SignInResult Outcome(const Bag& details, OVServices::IProgress* progress,
                     const std::function<void(CSyncSoapServer&)>& calls)
{
    SignInResult result;
    // Only a thrown int becomes a result; an exception of another type passes through to the
    // caller.
    try {
        CSyncSoapServer server(progress);
        calls(server);
    } catch (int status) {
        result.status = status;
        details->GetInfo(Transfer::kMessage, result.message);
        details->GetInfo(Transfer::kServerErrorCode, result.serverErrorCode);
        // A cancelled call gets no substitute text, while another failure gets at least a general
        // one with its status, so the caller can show the message without checking it.
        if (status != QMWebSync::kCancelledSync && result.message.empty())
            result.message = Common::wLocalString("IDS_SYNC_ERROR", status);
    }
    return result;
}

} // namespace

// Leaves the stored account alone, so trying a wrong password doesn't replace the one that is
// kept.
SignInResult authenticate(const Bag& details, OVServices::IProgress* progress, const std::wstring& user,
                          const std::wstring& password)
{
    return Outcome(details, progress,
                   [&](CSyncSoapServer& server) { SignIn(server, details, user, password); });
}

SignInResult sign_up(const Bag& details, OVServices::IProgress* progress, const std::wstring& user,
                     const std::wstring& password)
{
    // The bag is filled inside the call, so that a status thrown by Put ends up in the result too.
    // No sign-in comes first, as the account doesn't exist yet.
    return Outcome(details, progress, [&](CSyncSoapServer& server) {
        Put(details, Transfer::kUser, user);
        Put(details, Transfer::kPassword, password);
        QMWebSync::Request(server, QMWebSync::Operation::CreateAccount, details);
    });
}

bool do_activation_signup(QWidget* parent)
{
    CQMWParams params;
    params.SetUsername(strSyncUserName.value().c_str());
    if (!SyncSignUpDlg(params, SignUpReason::RegisterAgain, parent).doModal())
        return false;
    // The address is stored by now even if the keychain then refuses the password.
    if (StoreAccount(params.m_strUsername, params.m_strPassword))
        return true;
    PresentError(Common::wLocalString("IDS_SYNC_KEYCHAIN_REFUSED"), parent);
    return false;
}

bool do_sync_activation(QWidget* parent, SignInPurpose purpose, const std::wstring& user,
                        const std::wstring& password)
{
    CQMWParams params;
    // A password handed in counts only together with an address. With address a and no password,
    // the dialog starts with a and the password kept for a; with no address, it starts with the
    // stored account, whatever password was passed.
    params.SetUsername(user.empty() ? strSyncUserName.value().c_str() : user.c_str());
    params.SetPassword(!user.empty() && !password.empty() ? password.c_str()
                                                          : StoredPassword(params.m_strUsername).c_str());
    for (;;) {
        // The parameters outlive the round, so another try starts with what was typed in the last
        // one. The store below uses the password already kept for the address, not the typed one,
        // which still has to pass the service.
        const bool confirmed = SyncActivationDlg(params, purpose, parent).doModal();
        // What was typed as the address stays, even when the dialog was cancelled, but for an account that
        // is set up: cancelled, it keeps its address and the password kept for it.
        if (confirmed || (!params.m_strUsername.empty() && !is_configured()))
            (void)StoreAccount(params.m_strUsername, StoredPassword(params.m_strUsername));
        if (!confirmed)
            return false;
        // Each round has its own progress and bag, so a cancel or a message of the last try can't
        // carry over.
        const CBasePtr<OVServices::IProgress> progress = CreateUndoableProgress();
        const SignInResult signedIn =
            authenticate(init_settings(), progress.get(), params.m_strUsername, params.m_strPassword);
        // Refused registration is for the sync to settle: the account itself is right.
        if (signedIn.status == 0 || signedIn.status == QMWebSync::kRegistration) {
            if (!StoreAccount(params.m_strUsername, params.m_strPassword)) {
                PresentError(Common::wLocalString("IDS_SYNC_KEYCHAIN_REFUSED"), parent);
                return false;
            }
            return true;
        }
        if (signedIn.status == QMWebSync::kCancelledSync)
            return false;
        PresentError(signedIn.message, parent);
        // A fault without a code of its own is most often a mistyped password: let the user try again.
        if (signedIn.status != QMWebSync::kOtherFailure)
            return false;
    }
}

bool list_shared_libraries(const Bag& details, QWidget* parent)
{
    if (!is_configured() && !do_sync_activation(parent, SignInPurpose::SharedLibraries))
        return false;
    SignedIn(details, [&](CSyncSoapServer& server) { QMWebSync::ListSharedLibraries(server, details); });
    return true;
}

void sign_in(const Bag& details)
{
    // With an empty call only SignIn is left, whose results stay in the caller's bag.
    SignedIn(details, [](CSyncSoapServer&) {});
}

void get_library_details(const Bag& details)
{
    SignedIn(details, [&](CSyncSoapServer& server) { QMWebSync::GetLibraryDetails(server, details); });
}

void get_shared_group_details(const Bag& details)
{
    SignedIn(details, [&](CSyncSoapServer& server) { QMWebSync::GetSharedGroupDetails(server, details); });
}

// This and the functions below only choose the operation. Its arguments must be in the bag
// beforehand, since Request adds nothing but the account.
void invite_members(const Bag& details)
{
    Request(details, QMWebSync::Operation::InviteMembers);
}

void reinvite_member(const Bag& details)
{
    Request(details, QMWebSync::Operation::ReinviteMember);
}

void revoke_member(const Bag& details)
{
    Request(details, QMWebSync::Operation::RevokeMember);
}

void update_permission(const Bag& details)
{
    Request(details, QMWebSync::Operation::UpdateSharedLibraryPermission);
}

void share_group(const Bag& details)
{
    Request(details, QMWebSync::Operation::ShareGroup);
}

void revoke_group_member(const Bag& details)
{
    Request(details, QMWebSync::Operation::RevokeGroupMember);
}

void update_shared_group_permission(const Bag& details)
{
    Request(details, QMWebSync::Operation::UpdateSharedGroupPermission);
}

} // namespace Quillmark::SyncHelper
