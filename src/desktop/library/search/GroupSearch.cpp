/*
 * Answers a quick search request by searching the database behind the current group and handing
 * what it finds to the window's list. The constructor registers `search` for the request, and its
 * answer tells whether there is a result to show.
 */
#include "desktop/library/search/GroupSearch.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "widgets/progress/ProgressCallback.h"

GroupSearch::GroupSearch(ILibraryWindow& library) : CGeneralController(library), m_library(library)
{
    Listen(&GroupSearch::search);
}

bool GroupSearch::search(QuickSearchRequest& request)
{
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    const GroupInfo group = groups ? groups->currentGroup() : GroupInfo();
    CBasePtr<OVServices::IDatabase> database = m_library.getDatabase();
    CBasePtr<OVServices::IRecordList> scope, found;
    // The trash is searched in a database of its own, with no scope; an ordinary group keeps the
    // first database and passes its records as the scope.
    if (group.kind == GroupKind::Trash)
        FailOnError(m_library.getDatabase()->GetSecondaryDatabase(database));
    else if (group.kind != GroupKind::AllReferences)
        scope = groups->recordsOf(group.id);

    FailOnError(database->Search(request.search.make_xml_query(), scope.get(),
                                 Quillmark::CreateProgressCallback().get(), found));
    // An empty result sends nothing to the list, so the rows shown before stay.
    if (found->GetCount() == 0) {
        DisplayMessage(wLocalString("IDS_SEARCH_CONTROLLER_MSG"));
        return false;
    }
    messages().Send(DisplayList{.records = found, .selected = m_library.GetSelectedRecordList()});
    return true;
}
