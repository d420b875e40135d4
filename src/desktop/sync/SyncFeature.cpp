#include "desktop/sync/SyncFeature.h"

#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/ResolveSyncConflictsDlg.h"
#include "desktop/sync/SyncStatusController.h"
#include "widgets/commands/CommandTarget.h"

namespace {

constexpr Command kSync{"tools.sync", "&Sync", "", "folder-sync"};
constexpr Command kResolveSyncConflicts{"references.resolveSyncConflicts", "Resolve Sync Conflicts..."};

} // namespace

void SyncFeature::initialize()
{
    CommandRegistry::add({&kSync, &kResolveSyncConflicts});
}

void SyncFeature::attach(ILibraryWindow& library)
{
    auto* controller = new CSyncController(library);
    CommandTarget& target = CommandTarget::of(&library);
    target.handle(
        kSync, [controller] { controller->menuHandleSync(); },
        [controller] { return controller->IsSyncEnabled(); });
    target.handle(
        kResolveSyncConflicts, [controller] { ResolveSyncConflicts(*controller); },
        [controller] { return !controller->isSyncing() && controller->countSyncConflicts() > 0; });
    library.messages().Listen<ShowSyncStatus>(
        controller, [controller](ShowSyncStatus&) { SyncStatusController::Show(*controller); });
}
