/*
 * Carries out the requests to move records to a library's Trash, restore them and delete them for
 * good. The Trash is a second database that the current one hands out. Moving and deleting first
 * narrow the request to the records it concerns and settle their open editor windows, and only
 * then touch the database. After a move or a restore, the editors get the old and the new list
 * together, so that open windows can follow their records. A handler returns false when it stopped
 * without doing the work.
 */
#include "desktop/library/LibraryTrash.h"

#include "desktop/library/LibraryCommands.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/progress/ProgressCallback.h"

using OVServices::IDatabase;
using OVServices::IRecordList;
using Quillmark::CreateProgressCallback;

namespace {

CBasePtr<IDatabase> trashOf(const ILibraryWindow& library)
{
    CBasePtr<IDatabase> trash;
    // Asked of the database that the window works on now, so the answer follows the display mode.
    FailOnError(library.getDatabase()->GetSecondaryDatabase(trash));
    return trash;
}

CBasePtr<IRecordList> recordsInTrash(const ILibraryWindow& library)
{
    CBasePtr<IRecordList> records;
    FailOnError(trashOf(library)->GetAllRecords(records));
    return records;
}

// With the damaged ones, which its list leaves out: deleting them is all that can be done with them, and
// only emptying the Trash can reach them.
CBasePtr<IRecordList> everyRecordInTrash(const ILibraryWindow& library)
{
    CBasePtr<IRecordList> damaged;
    FailOnError(trashOf(library)->GetDamagedRecords(damaged));
    return recordsInTrash(library)->Union(*damaged);
}

} // namespace

LibraryTrash::LibraryTrash(ILibraryWindow& library) : CGeneralController(library), m_library(library)
{
    Listen(&LibraryTrash::addToTrash);
    Listen(&LibraryTrash::restoreFromTrash);
    Listen(&LibraryTrash::emptyTrash);
    // The command only sends the message, so that a restore from the menu takes the same path as
    // one that other code asks for.
    CommandTarget::of(&library).handle(
        kRestoreFromTrash,
        [this] { messages().Send(RestoreFromTrash{.records = m_library.GetSelectedRecordList()}); },
        [this] { return canRestoreSelected(); });
}

bool LibraryTrash::addToTrash(AddToTrash& request)
{
    // Missing Links also lists records that are there already.
    const auto records = request.records->Difference(*recordsInTrash(m_library));
    // If three records are asked for and one is in the Trash already, two go on. When none is
    // left, this ends before any prompt or progress shows.
    if (records->GetCount() == 0)
        return false;
    auto* editors = m_library.providers().find<IReferenceEditors>();
    // A record in the Trash can't be saved any more.
    if (editors && !editors->saveModifiedRecords(*records, SavePrompt::SaveDiscardOrCancel))
        return false;
    CBasePtr<IRecordList> trashed;
    FailOnError(m_library.getDatabase()->MoveToTrash(*records, CreateProgressCallback().get(), trashed));
    if (editors)
        editors->moveRefWindows(*records, *trashed);
    return true;
}

bool LibraryTrash::restoreFromTrash(RestoreFromTrash& request)
{
    // The restored records are written into the request itself, where its sender can read them
    // afterwards.
    FailOnError(m_library.getDatabase()->RestoreFromTrash(*request.records, CreateProgressCallback().get(),
                                                          request.restored));
    if (auto* editors = m_library.providers().find<IReferenceEditors>())
        editors->moveRefWindows(*request.records, *request.restored);
    return true;
}

bool LibraryTrash::emptyTrash(EmptyTrash& request)
{
    // Without `all`, the selection is cut down to what the Trash holds: of five selected records
    // with three in the Trash, three are deleted.
    const CBasePtr<IRecordList> records =
        request.all ? everyRecordInTrash(m_library)
                    : recordsInTrash(m_library)->Intersection(*m_library.GetSelectedRecordList());
    if (records->GetCount() == 0)
        return false;

    const auto question = request.all ? "IDS_ARE_YOU_SURE_EMPTY_TRASH" : "IDS_ARE_YOU_SURE_DELETE_TRASH";
    // Asked before any edit is discarded, so that an answer other than Yes leaves everything as it
    // was.
    if (DisplayWarning(wLocalString(question), Controller::Buttons::YesNo) != Controller::Answer::Yes)
        return false;
    if (auto* editors = m_library.providers().find<IReferenceEditors>()) {
        // A window that can't close now would keep its record, and no edit goes while one would.
        if (editors->busyWindowOf(*records))
            return false;
        editors->discardEditsOf(*records);
        // Discarding edits may still leave a window open. One such window stops the whole
        // deletion, so that no editor is left showing a record that is gone.
        const auto staysOpen = [editors](const RecordId& id) { return editors->getOpenRefWinCon(id); };
        if (std::ranges::any_of(records->GetRecordIDs(), staysOpen))
            return false;
    }
    FailOnError(trashOf(m_library)->DeleteRecords(*records, CreateProgressCallback().get()));
    return true;
}

bool LibraryTrash::canRestoreSelected() const
{
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    // Without a groups service there is no telling that the Trash is active, and the command stays
    // disabled.
    return !m_library.IsReadOnly() && groups && groups->isTrashActive() && m_library.selectedCount() > 0;
}
