#include "desktop/sync/SyncFeature.h"

#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/sync/ActivityPopover.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/ResolveSyncConflictsDlg.h"
#include "desktop/sync/SyncStatusController.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "widgets/commands/CommandTarget.h"

#include <QCursor>

namespace {

constexpr Command kSync{"tools.sync", "&Sync", "", "folder-sync"};
constexpr Command kActivityFeed{"file.activityFeed", "Ac&tivity", "", "view-history"};
constexpr Command kResolveSyncConflicts{"references.resolveSyncConflicts", "Resolve Sync Conflicts..."};

} // namespace

void SyncFeature::initialize()
{
    CommandRegistry::add({&kSync, &kResolveSyncConflicts, &kActivityFeed});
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
    target.handle(
        kActivityFeed,
        [controller] {
            std::vector<Quillmark::SyncActivity> activities;
            FailOnError(
                GetSyncService()->GetActivities(*controller->library().getUserDatabase(), activities));
            auto* popover = new ActivityPopover(activities, controller->library().window());
            popover->move(QCursor::pos());
            popover->show();
        },
        [controller] { return controller->isSyncLibrary(); });
    library.messages().Listen<ShowSyncStatus>(
        controller, [controller](ShowSyncStatus&) { SyncStatusController::Show(*controller); });
}
