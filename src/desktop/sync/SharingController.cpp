/*
 * Carries out the sharing requests that come over the library's message bus and opens the dialogs
 * that send them. Each handler passes its work to run(), which prepares a bag of settings, adds
 * the online id when a group is meant, and turns a thrown status into a message to the user and a
 * false result. The handler returns that result, by which the dialog knows whether to reload. It
 * also feeds the set of groups shared with the account and opens such a group on the web site.
 */
#include "desktop/sync/SharingController.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/sync/CSharedGroupSet.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/ShareLibraryController.h"
#include "desktop/sync/SharingMessages.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "web/SitePrefs.h"
#include "web/sync/SyncFailures.h"
#include "widgets/urls/QMURL.h"

#include <QUrl>

using namespace Quillmark;

SharingController::SharingController(ILibraryWindow& library, CSyncController& sync)
    : QObject(&library), m_library(library), m_sync(sync)
{
    registerSharedGroups(sync);
    Controller::MessageBus& messages = library.messages();
    messages.Listen<InviteMembers>(this, [this](InviteMembers& invite) {
        return run(invite.groupId, [&](const Bag& details, bool group) {
            // The bag gets the address of the vector and not its contents, so the vector has to
            // live until the call is over. It does, as it belongs to the request and run()
            // finishes before the handler returns.
            details->SetInfo(Transfer::kInviteList, static_cast<const void*>(&invite.addresses));
            details->SetInfo(Transfer::kInviteMessage, invite.text.c_str());
            details->SetInfo(Transfer::kReadOnly, invite.readOnly ? 1L : 0L);
            group ? SyncHelper::share_group(details) : SyncHelper::invite_members(details);
        });
    });
    messages.Listen<GetSharingDetails>(this, [this](GetSharingDetails& request) {
        return run(request.groupId, [&](const Bag& details, bool group) {
            request.people.clear();
            // The call fills the sender's own list through this pointer, const though it is; the
            // list is emptied first so that nothing earlier remains.
            details->SetInfo(Transfer::kSharedUserList, static_cast<const void*>(&request.people));
            group ? SyncHelper::get_shared_group_details(details) : SyncHelper::get_library_details(details);
            // Without a number in the answer, the request keeps the seats it came with.
            if (long seats = 0; details->GetInfo(Transfer::kMaxSeats, &seats) == Transfer::kOK)
                request.seats = seats;
        });
    });
    messages.Listen<ReinviteMember>(this, [this](ReinviteMember& request) {
        // Declared outside the work, since the bag holds its address while share_group() runs.
        const std::vector<std::wstring> again{request.person.user};
        const bool sent = run(request.groupId, [&](const Bag& details, bool group) {
            if (group) {
                // A group's people are asked again by sharing it with them again, as they were.
                details->SetInfo(Transfer::kInviteList, static_cast<const void*>(&again));
                details->SetInfo(Transfer::kReadOnly, request.person.readOnly ? 1L : 0L);
                SyncHelper::share_group(details);
            } else {
                details->SetInfo(Transfer::kEmail, request.person.user.c_str());
                SyncHelper::reinvite_member(details);
            }
        });
        // A failure needs no word here, as run() has already reported it.
        if (sent)
            PresentAlert({.kind = Alert::Kind::Information,
                          .text = wLocalString("IDS_SHARE_RESENT_INVITATION"),
                          .parent = m_library.window()});
        return sent;
    });
    // The two services name the person differently: a group's by e-mail address, a library's by
    // token.
    messages.Listen<RevokeMember>(this, [this](RevokeMember& request) {
        return run(request.groupId, [&](const Bag& details, bool group) {
            if (group) {
                details->SetInfo(Transfer::kEmail, request.person.user.c_str());
                SyncHelper::revoke_group_member(details);
            } else {
                details->SetInfo(Transfer::kToken, request.person.token.c_str());
                SyncHelper::revoke_member(details);
            }
        });
    });
    messages.Listen<SwitchPermission>(this, [this](SwitchPermission& request) {
        return run(request.groupId, [&](const Bag& details, bool group) {
            const QMWebSync::SharedLibraryUser& person = request.person;
            details->SetInfo(Transfer::kToken, person.token.c_str());
            // An invitation is named by its address as well; a member by the token alone.
            details->SetInfo(Transfer::kEmail, person.member ? L"" : person.user.c_str());
            // Asks for the opposite of what the person has now: readOnly true sends 0, read and
            // write. The request must therefore carry the permission before the change.
            details->SetInfo(Transfer::kReadOnly, person.readOnly ? 0L : 1L);
            group ? SyncHelper::update_shared_group_permission(details)
                  : SyncHelper::update_permission(details);
        });
    });
}

void SharingController::registerSharedGroups(const CSyncController& sync)
{
    auto* groups = m_library.providers().find<CGroupController>();
    if (!groups)
        return;
    auto set = std::make_unique<CSharedGroupSet>(
        *groups,
        [&sync] { return sync.isSyncLibrary() && !sync.isSharedLibrary() && SyncHelper::is_configured(); },
        [this](const QMWebSync::SharedItem& group) { openSharedGroup(group); });
    // Taken before the move, after which `set` is null. The group controller owns the set, and
    // this pointer only borrows it. The set's first callback keeps a reference to `sync`, which
    // has to outlive it.
    m_sharedGroups = set.get();
    groups->RegisterSet(std::move(set));
    Controller::MessageBus& messages = m_library.messages();
    messages.Listen<LibraryOpened>(this, [this, groups](LibraryOpened&) {
        if (m_sharedGroups->load())
            groups->refreshAll();
    });
    messages.Listen<SharedGroupsArrived>(this, [this, groups](SharedGroupsArrived& arrived) {
        m_sharedGroups->setSharedGroups(std::move(arrived.groups));
        groups->refreshAll();
    });
    // Its rows are groups of the library only while it is open.
    messages.Listen<LibraryClosing>(this, [this](LibraryClosing&) { m_sharedGroups->removeGroups(); });
}

void SharingController::openSharedGroup(const QMWebSync::SharedItem& group)
{
    std::wstring token, site;
    // The empty id means that no group is looked up. When signing in fails or is cancelled, run()
    // has dealt with it and no page is opened.
    if (!run({}, [&](const Bag& details, bool) {
            SyncHelper::sign_in(details);
            details->GetInfo(Transfer::kAuthToken, token);
        }))
        return;
    CSitePrefs::GetSetting(CSitePrefs::kWebSSLServer, site);
    if (token.empty() || site.empty())
        return;
    // Keeps characters with a meaning in a query from breaking it: a token "a+b&c" is sent as
    // "a%2Bb%26c".
    const auto encoded = [](const std::wstring& text) {
        return QString(QUrl::toPercentEncoding(QString::fromStdWString(text))).toStdWString();
    };
    QMURL::LaunchSignedIn(site + L"/viewsharedgroup?partnerApp=Quillmark&token=" + encoded(token) +
                          L"&guid=" + encoded(group.id));
}

// A close that comes while the dialog is up declines it and waits for it, as it does the sync's questions.
void SharingController::shareLibrary()
{
    // A library is shared through the account that it syncs with.
    if (!m_sync.configureSyncLibrary())
        return;
    // Has to live as long as the dialog, so it is declared before it and goes out of scope after
    // doModal() returns. The empty id and name below stand for the whole library.
    const CSyncController::Question question(m_sync);
    ShareLibraryController(m_library.messages(), {}, {}, m_library.window()).doModal();
}

void SharingController::shareGroup(const std::string& groupId, const std::wstring& name)
{
    // A group is shared by its id in the online library, which only a sync gives it: one starts at once.
    if (groupGuid(groupId).empty()) {
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_SHARE_GROUP_NOT_SYNCED"),
                      .parent = m_library.window()});
        // Starts once the alert is closed. The dialog isn't opened afterwards; the user asks again
        // when the group has its id.
        m_sync.menuHandleSync();
        return;
    }
    const CSyncController::Question question(m_sync);
    ShareLibraryController(m_library.messages(), groupId, name, m_library.window()).doModal();
}

bool SharingController::run(const std::string& groupId, const std::function<void(const Bag&, bool)>& work)
{
    // Made outside the try block, so that the handler below can still read the message that a
    // failed call left in it.
    const Bag details = SyncHelper::init_settings();
    try {
        if (!groupId.empty()) {
            // Looked up anew for each request, as the dialog knows just the local id. The status
            // is cast to int before it is thrown because a catch clause doesn't convert: an enum
            // would pass by `catch (int)`.
            const std::string guid = groupGuid(groupId);
            if (guid.empty())
                throw static_cast<int>(QMWebSync::kOtherFailure);
            details->SetInfo(Transfer::akGroupID, guid.c_str());
        }
        work(details, !groupId.empty());
        // Done, though not all of it: the service could not mail an invitation.
        if (std::wstring message;
            details->GetInfo(Transfer::kMessage, message) == Transfer::kOK && !message.empty())
            PresentAlert({.kind = Alert::Kind::Warning, .text = message, .parent = m_library.window()});
        return true;
    } catch (int status) {
        // The user's own cancelling is no error to report, but the work still counts as not done.
        if (status == QMWebSync::kCancelledSync)
            return false;
        std::wstring message;
        details->GetInfo(Transfer::kMessage, message);
        // The service's own message comes first; the general text with the status number fills in
        // when there is none.
        PresentError(message.empty() ? wLocalString("IDS_SYNC_ERROR", status) : message, m_library.window());
        return false;
    }
}

std::string SharingController::groupGuid(const std::string& groupId) const
{
    CBasePtr<IDatabaseSync> sync;
    CBasePtr<IDatabaseSync::ISyncItem> item;
    // A lookup can succeed and still give no item, hence the last test. Each failure gives an
    // empty string, which shareGroup() takes as not yet synced and run() as a failure.
    if (GetSyncService()->GetDatabaseSync(*m_library.getUserDatabase(), sync) != Status::Ok ||
        sync->GetItemByID(IDatabaseSync::kGroup, 0, groupId, item) != Status::Ok || !item)
        return {};
    return item->GetSyncInfo().guid;
}
