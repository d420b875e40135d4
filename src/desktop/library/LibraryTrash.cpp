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

LibraryTrash::LibraryTrash(ILibraryWindow& library) : CGeneralController(library), m_library(library)
{
    Listen(&LibraryTrash::addToTrash);
    Listen(&LibraryTrash::restoreFromTrash);
    Listen(&LibraryTrash::emptyTrash);
    CommandTarget::of(&library).handle(
        kRestoreFromTrash,
        [this] { messages().Send(RestoreFromTrash{.records = m_library.GetSelectedRecordList()}); },
        [this] { return canRestoreSelected(); });
}

bool LibraryTrash::addToTrash(AddToTrash& request)
{
    auto* editors = m_library.providers().find<IReferenceEditors>();
    // A record in the Trash can't be saved any more.
    if (editors && !editors->saveModifiedRecords(*request.records, SavePrompt::SaveDiscardOrCancel))
        return false;
    CBasePtr<IRecordList> trashed;
    FailOnError(
        m_library.getDatabase()->MoveToTrash(*request.records, CreateProgressCallback().get(), trashed));
    if (editors)
        editors->moveRefWindows(*request.records, *trashed);
    return true;
}

bool LibraryTrash::restoreFromTrash(RestoreFromTrash& request)
{
    FailOnError(m_library.getDatabase()->RestoreFromTrash(*request.records, CreateProgressCallback().get(),
                                                          request.restored));
    if (auto* editors = m_library.providers().find<IReferenceEditors>())
        editors->moveRefWindows(*request.records, *request.restored);
    return true;
}

bool LibraryTrash::emptyTrash(EmptyTrash& request)
{
    CBasePtr<IDatabase> trash;
    CBasePtr<IRecordList> records;
    FailOnError(m_library.getDatabase()->GetSecondaryDatabase(trash));
    FailOnError(trash->GetAllRecords(records));
    if (!request.all)
        records = records->Intersection(*m_library.GetSelectedRecordList());
    if (records->GetCount() == 0)
        return false;

    const auto question = request.all ? "IDS_ARE_YOU_SURE_EMPTY_TRASH" : "IDS_ARE_YOU_SURE_DELETE_TRASH";
    if (DisplayWarning(wLocalString(question), Controller::Buttons::YesNo) != Controller::Answer::Yes)
        return false;
    if (auto* editors = m_library.providers().find<IReferenceEditors>()) {
        editors->discardEditsOf(*records);
        const auto staysOpen = [editors](const RecordId& id) { return editors->getOpenRefWinCon(id); };
        if (std::ranges::any_of(records->GetRecordIDs(), staysOpen))
            return false;
    }
    FailOnError(trash->DeleteRecords(*records, CreateProgressCallback().get()));
    return true;
}

bool LibraryTrash::canRestoreSelected() const
{
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    return !m_library.IsReadOnly() && groups && groups->isTrashActive() && m_library.selectedCount() > 0;
}
