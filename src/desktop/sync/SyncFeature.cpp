/*
 * Connects the sync and sharing commands to the code that carries them out. initialize does the
 * part for the whole program: it registers the commands, creates the application's controller, and
 * sets how the copy of a shared library is opened. attach does the part for one library window,
 * making a sync controller and a sharing controller whose state decides which commands are
 * enabled. The handlers ask that state each time instead of keeping it.
 */
#include "desktop/sync/SyncFeature.h"

#include "desktop/files/LibraryConversion.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/sync/ActivityDisplay.h"
#include "desktop/sync/ActivityPopover.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/ResolveSyncConflictsDlg.h"
#include "desktop/sync/SharingController.h"
#include "desktop/sync/SyncAccount.h"
#include "desktop/sync/SyncStatusController.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

namespace {

// The registry is given the addresses of these commands, which therefore need to be objects that
// last as long as the program.
constexpr Command kSync{"tools.sync", "&Sync", "", "group-sync"};
constexpr Command kActivityFeed{"file.activityFeed", "Ac&tivity", "", "view-history"};
constexpr Command kResolveSyncConflicts{"references.resolveSyncConflicts", "Resolve Sync &Conflicts..."};
constexpr Command kShareLibrary{"file.shareLibrary", "S&hare Library...", "", "document-share"};
constexpr Command kOpenSharedLibrary{"file.openSharedLibrary", "Open Share&d Library...", "",
                                     "folder-remote"};
constexpr Command kShareGroup{"groups.share", "S&hare Group...", "", "document-share"};

// Only the owner of the online library shares it or its groups.
bool MayShare(const CSyncController& controller)
{
    // Asking for the account comes last, so the keychain is read only when the other conditions
    // hold.
    return !controller.isSyncing() && controller.isSyncLibrary() && !controller.isSharedLibrary() &&
           Quillmark::SyncHelper::is_configured();
}

// A library of the user's own that may change, which Share Library first binds to the account if need be.
bool MayShareLibrary(const CSyncController& controller)
{
    // Asks less than MayShare: a library that doesn't sync yet can be shared as a whole, while its
    // groups can't be shared until it does.
    const ILibraryWindow& library = controller.library();
    return !controller.isSyncing() && library.displayMode() != DisplayMode::Online && !library.IsReadOnly() &&
           !controller.isSharedLibrary();
}

// Decides both whether the group command is enabled and whether it does anything when run.
bool IsSharable(GroupKind kind)
{
    return kind == GroupKind::Plain || kind == GroupKind::Smart || kind == GroupKind::Combined;
}

} // namespace

void SyncFeature::initialize()
{
    CommandRegistry::add(
        {&kSync, &kResolveSyncConflicts, &kActivityFeed, &kShareLibrary, &kShareGroup, &kOpenSharedLibrary});
    // Created before the handlers below, which use it through `this`; for the same reason this
    // object must last as long as they can be called.
    m_app = std::make_unique<CAppController>();
    // The copy of a shared library opens by its file too, from the command line or another program.
    QMDocumentController::shared().setOpener(
        FileKind::TeamLibrary, [this](const CPath& path) -> ILibraryWindow* {
            // Access is checked before conversion, so a library that the user may not open is left
            // unconverted.
            if (m_app->mayOpen(path) == false) {
                PresentAlert({.kind = Alert::Kind::Information,
                              .text = wLocalString("You don't have access to this shared library.")});
                return nullptr;
            }
            // A conversion that fails or is given up ends the opening with null and no further
            // message from here. After one that worked, the same path is opened.
            if (LibraryConversion::needsConversion(path) && !LibraryConversion::convertInPlace(path))
                return nullptr;
            return QMDocumentController::shared().openLibrary(path);
        });
    // Not while a question is up, such as a sync's about the library that it would open.
    CommandTarget::of(qApp).handle(
        kOpenSharedLibrary, [this] { m_app->openSharedLibraryCommand(); },
        [] { return QApplication::activeModalWidget() == nullptr; });
}

void SyncFeature::attach(ILibraryWindow& library)
{
    // The handlers below hold this as a bare pointer, so it must live as long as they can be
    // called.
    auto* controller = new CSyncController(library);
    CommandTarget& target = CommandTarget::of(&library);
    target.handle(
        kSync, [controller] { controller->menuHandleSync(); },
        [controller] { return controller->IsSyncEnabled(); });
    target.handle(
        kResolveSyncConflicts, [controller] { ResolveSyncConflicts(*controller); },
        [controller] { return !controller->isSyncing() && controller->countSyncConflicts() > 0; });
    // Shared because the handler that captures it may be copied; the display lasts as long as a
    // copy of the handler does. The popover gets only a bare pointer to it.
    auto display = std::make_shared<ActivityDisplay>(library);
    target.handle(
        kActivityFeed,
        [controller, display] {
            // Read again each time the command runs, so the popover shows the activities of that
            // moment, and moved into it because nothing here needs them afterwards.
            std::vector<Quillmark::SyncActivity> activities;
            FailOnError(
                GetSyncService()->GetActivities(*controller->library().getUserDatabase(), activities));
            auto* popover =
                new ActivityPopover(std::move(activities), display.get(), controller->library().window());
            popover->popUpFrom(*controller->library().window(), kActivityFeed.id);
        },
        [controller] {
            return controller->library().displayMode() != DisplayMode::Online &&
                   controller->isSyncLibrary() && controller->hasActivities();
        });
    // Takes the sync controller by reference, so that one has to exist first.
    auto* sharing = new SharingController(library, *controller);
    target.handle(
        kShareLibrary, [sharing] { sharing->shareLibrary(); },
        [controller](CommandState& state) {
            // In a library that someone else shares, MayShareLibrary is false, and the tool tip is
            // there to go with the disabled command.
            state.enabled = MayShareLibrary(*controller);
            if (controller->isSharedLibrary())
                state.toolTip = qLocalString("ID_FILE_SHARE_LIBRARY_SHAREE");
        });
    // Looks for the groups provider on each call, so one that is added or removed after attach is
    // noticed. Without one, the result is a default GroupInfo.
    const auto focusGroup = [&library] {
        const auto* groups = library.providers().find<ILibraryGroups>();
        return groups ? groups->focusGroup() : GroupInfo();
    };
    target.handle(
        kShareGroup,
        [sharing, focusGroup] {
            // The kind is tested again on running, as the focus may have moved since the command
            // was enabled. Id and name come from this one reading, so they belong to the same
            // group.
            if (const GroupInfo group = focusGroup(); IsSharable(group.kind))
                sharing->shareGroup(group.id, group.name);
        },
        [controller, focusGroup] { return MayShare(*controller) && IsSharable(focusGroup().kind); });
    library.messages().Listen<ShowSyncStatus>(
        controller, [controller](ShowSyncStatus&) { SyncStatusController::Show(*controller); });
}
