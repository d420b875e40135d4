/*
 * Keeps a group for each favourite connection and a last row that opens the connection picker. The
 * favourites are the authority: getSetMembership creates and deletes groups until they match, in
 * whichever library it is given. In the online mode that library is a temporary one, which
 * getAlternateDatabase makes on demand and deleteTempDatabase drops. Removing a group therefore
 * has to remove the favourite as well.
 */
#include "desktop/online/groups/COnlineSearchGroupSet.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/online/OnlineCommands.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/commands/CommandRouter.h"

#include <QTimer>

using namespace OVServices;

namespace {

// Stands among the ids of the set without being a group of the library, which is why several
// methods test getGroup(id) first.
constexpr std::string_view kMoreRowId = "more...";

ContentFiles& connections()
{
    return ContentManagerFactory::shared().files(ContentKind::Connection);
}

} // namespace

COnlineSearchGroupSet::COnlineSearchGroupSet(CGroupController& controller)
    : CStandardGroupSet(controller, kOnlineSearchSetId)
{
}

std::string COnlineSearchGroupSet::GetSubPartFromName(const std::wstring& name) const
{
    // The getGroup test keeps a connection that happens to be named like the label of the last row
    // from finding that row.
    const auto found = std::ranges::find_if(
        items(), [&](const std::string& id) { return getGroup(id) && describe(id).name == name; });
    return found == items().end() ? std::string() : *found;
}

bool COnlineSearchGroupSet::hasTemporaryRecords() const
{
    return m_temporary && m_temporary->database()->GetRecordCount() > 0;
}

void COnlineSearchGroupSet::deleteTempDatabase()
{
    // Edits of the temporary records are discarded while their library is still open, as the reset
    // closes it. If the records can't be listed, that step is skipped and the library goes all the
    // same.
    auto* editors = controller().library().providers().find<IReferenceEditors>();
    if (RecordList records;
        editors && m_temporary && m_temporary->database()->GetAllRecords(records) == Status::Ok)
        editors->discardEditsOf(*records);
    m_temporary.reset();
}

CBasePtr<IDatabase> COnlineSearchGroupSet::getAlternateDatabase(DisplayMode mode)
{
    if (mode != DisplayMode::Online)
        return nullptr;
    try {
        // When the constructor throws, the optional stays empty, so the next call tries again. The
        // failure is shown to the user here, and the caller gets only null.
        return (m_temporary ? *m_temporary : m_temporary.emplace()).database();
    } catch (const StatusError& error) {
        PresentError(wLocalString("IDS_ONLINE_NO_TEMPORARY_LIBRARY", StatusMessage(error.status())),
                     controller().library().window());
        return nullptr;
    }
}

GroupRow COnlineSearchGroupSet::describe(std::string_view id) const
{
    GroupRow row = CStandardGroupSet::describe(id);
    if (id == kMoreRowId)
        row.name = wLocalString("IDS_ONLINE_SEARCH_MORE");
    return row;
}

MenuTable COnlineSearchGroupSet::GetDynamicMenu(std::string_view id) const
{
    return getGroup(id) ? MenuTable{kDeleteGroup} : MenuTable{};
}

void COnlineSearchGroupSet::Click(std::string_view)
{
    // The picker changes the pane, which is still handling the click.
    ILibraryWindow* library = &controller().library();
    // The window, not this set, is captured and serves as the timer's context, so the call is
    // dropped if the window is destroyed first.
    QTimer::singleShot(0, library,
                       [library] { CommandRouter::shared().run(kOnlineSearch.id, library->window()); });
}

bool COnlineSearchGroupSet::RemoveGroup(std::string_view id)
{
    // The name has to be read while the group still exists. The shortened list is stored only
    // after the removal has succeeded, so a failure leaves both the group and the favourite in
    // place.
    QStringList favorites = connections().getFavorites();
    favorites.removeAll(ToQString(describe(id).name));
    if (!CStandardGroupSet::RemoveGroup(id))
        return false;
    connections().setFavorites(favorites);
    return true;
}

std::wstring COnlineSearchGroupSet::getHeadingLabel() const
{
    return wLocalString("IDS_ONLINE_GROUP_HEADER");
}

std::vector<std::string> COnlineSearchGroupSet::getSetMembership(IGroups& groups)
{
    // Starts with all favourites and strikes out those that have a group. With favourites A and B
    // and groups B and C, B is struck out, C is deleted as it matches nothing, and A is left over
    // to be created. Of two groups named B, the second is deleted, because the first has used up
    // the entry. A group that can't be read is left alone.
    QStringList withoutGroup = connections().getFavorites();
    for (const std::string& id : groups.GetGroupIDs(GroupType::OnlineSearch)) {
        CBasePtr<IGroup> group;
        if (groups.GetGroup(id, group) == Status::Ok && !withoutGroup.removeOne(ToQString(group->GetName())))
            ReportOnError(groups.DeleteGroup(id));
    }
    for (const QString& name : withoutGroup) {
        CBasePtr<IGroup> group;
        ReportOnError(groups.CreateGroup(name.toStdString(), GroupType::OnlineSearch, nullptr, group));
    }
    // Listed again, since groups may have come and gone above. The extra row is appended
    // afterwards and so stays last in either sort order.
    std::vector<std::string> ids = groups.GetGroupIDs(GroupType::OnlineSearch, !controller().isDescending());
    ids.emplace_back(kMoreRowId);
    return ids;
}

CBasePtr<IDatabase> COnlineSearchGroupSet::database() const
{
    return isShownIn(controller().getMode()) ? controller().activeDatabase() : nullptr;
}
