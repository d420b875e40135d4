/*
 * Ties a library window's commands, the list view's open and delete requests, and record messages
 * to the reference list. The constructor does all the registering; the rest runs when a command,
 * signal or message arrives. Handlers take the selection from the list, then act through the
 * window or have the list show, append or sort records. The window, list and view are held by
 * reference and not owned, so they must outlive the handlers that use them.
 */
#include "desktop/library/list/ReferenceListCommands.h"

#include "desktop/library/LibraryCommands.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/library/list/ReferenceList.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/shell/sorting/QMSortOptionsDialogController.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/progress/ProgressCallback.h"

namespace {

// The request may mix records of several libraries, and each listening window picks out its own by
// database key. Given A1, B1, A2, the window of A shows A1 and A2 and comes to the front, since
// the first record is its own; the window of B shows B1 and stays where it is.
void displayOwnRecords(ILibraryWindow& library, const OVServices::IRecordList& records)
{
    const OVServices::DatabaseKey key = library.getDatabase()->GetKey();
    std::vector<RecordId> own;
    std::ranges::copy_if(records.GetRecordIDs(), std::back_inserter(own),
                         [key](const RecordId& id) { return id.database == key; });
    // With none of its own the window keeps the list it has. The return also guards front() below,
    // and GetRecordID(0), as one match means that the request isn't empty.
    if (own.empty())
        return;
    library.displayRecordList(GetDatabaseService()->CreateRecordList(own), nullptr);
    if (own.front() == records.GetRecordID(0))
        BringToFront(library.window());
}

} // namespace

ReferenceListCommands::ReferenceListCommands(ILibraryWindow& library, ReferenceList& list,
                                             QMLibraryView& view)
    : CGeneralController(library), m_library(library), m_list(list)
{
    const auto whenSelected = [this] { return hasSelection(); };
    CommandTarget& commands = CommandTarget::of(&library);
    commands.handle(
        kEditReferences,
        // Only those that open: listing all of a million selected took the window 5 ms.
        [this] { m_library.editReferences(m_list.selected(IReferenceEditors::kMostOpenedAtOnce)); },
        [this] { return canChangeSelection(); });
    commands.handle(
        kShowSelected,
        [this] {
            const auto selected = m_list.selected();
            m_library.displayRecordList(selected, selected);
        },
        whenSelected);
    commands.handle(
        kHideSelected, [this] { m_library.displayRecordList(m_list.unselected(), nullptr); }, whenSelected);
    // Has no state callback, so unlike the commands above it doesn't hang on a selection.
    commands.handle(kSortLibrary, [this] { sortReferences(); });
    // The list's, wherever in the window the keyboard is but in a text field: the groups, Quick Edit, or
    // nowhere yet.
    commands.handle(
        kEditSelectAll, [&view] { CommandRouter::shared().run(kEditSelectAll.id, &view); },
        [&view](CommandState& state) { state = CommandRouter::shared().state(kEditSelectAll.id, &view); });
    // Registered on the view, not the window, so the title and state set here belong to the list's
    // own Delete command.
    CommandTarget::of(&view).handle(
        kEditDelete, [this] { onDeleteKey(); },
        [this](CommandState& state) {
            state.title = qLocalString("C&lear");
            state.enabled = canChangeSelection();
        });

    // openSelected can throw, and an exception must not pass through Qt's signal delivery, so it
    // is reported here.
    connect(&view, &QMLibraryView::openRequested, this,
            [this] { RunReportingFailures([this] { openSelected(); }); });
    // Reaches onDeleteKey by way of the kEditDelete handler registered above on the same view.
    connect(&view, &QMLibraryView::deleteRequested, this,
            [&view] { CommandRouter::shared().run(kEditDelete.id, &view); });
    listenToMessages();
}

void ReferenceListCommands::listenToMessages()
{
    messages().Listen<DisplayList>(this, [this](const DisplayList& request) {
        // After a change of many records, as Change Text's, the whole library may be sorted again. The list
        // as it is now is the shown one itself, which showing another replaces and leaves as it was.
        const bool asNow = request.sort && !request.records && request.shows == ShownList::Same;
        // Three outcomes follow. Records with a sort are sorted and shown; a sort without records,
        // for ShownList::Same, sorts the shown list again; everything else is shown unsorted,
        // including a sort without records for another list.
        const CBasePtr<OVServices::IRecordList> records = asNow ? m_list.shown() : request.records;
        if (request.sort && records)
            m_list.sortAndDisplayRecordList(records, request.shows, RecordSelection::Given, request.selected,
                                            Quillmark::CreateProgressCallback().get());
        else
            m_list.displayRecordList(request.records, request.shows, RecordSelection::Given,
                                     request.selected);
    });
    messages().Listen<AppendRecords>(
        this, [this](const AppendRecords& request) { m_list.append(*request.records); });
    // Sent on the application's bus rather than the window's, since the sender needn't know which
    // windows hold the records.
    Controller::MessageBus::application().Listen<DisplayRecordsInLibraries>(
        this,
        [this](const DisplayRecordsInLibraries& request) { displayOwnRecords(m_library, *request.records); });
}

// In the conflicts group, opening means resolving, so the command for that runs instead of the
// editors. A window without a groups provider goes straight to editing.
void ReferenceListCommands::openSelected()
{
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    if (groups && groups->currentGroup().kind == GroupKind::Conflicts)
        CommandRouter::shared().run("references.resolveSyncConflicts", m_library.window());
    else
        m_library.editReferences(m_list.selected(IReferenceEditors::kMostOpenedAtOnce));
}

// What Delete does is left to the groups; without a groups provider the key does nothing.
void ReferenceListCommands::onDeleteKey()
{
    if (auto* groups = m_library.providers().find<ILibraryGroups>())
        groups->deleteKeyPressed();
}

void ReferenceListCommands::sortReferences()
{
    auto* dialog = new QMSortOptionsDialogController(m_list.sortSpec(), true, m_library.window());
    // Not deleted on close: the sort that OK starts serves events, which would delete the dialog while it
    // is still announcing its end.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // The dialog is still alive while this runs, so its choice can be read from it. With the
    // controller as context, the connection ends if the controller goes first.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { m_list.sortRecordList(dialog->sortSpec()); });
    dialog->open();
}

bool ReferenceListCommands::hasSelection() const
{
    return m_library.selectedCount() > 0;
}

// Tested anew at each state query, so a change of selection or of read-only state needs no
// bookkeeping here.
bool ReferenceListCommands::canChangeSelection() const
{
    return hasSelection() && !m_library.IsReadOnly();
}
