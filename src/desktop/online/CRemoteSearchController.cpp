/*
 * Runs searches on a remote database and brings the chosen hits into a group, while searches of
 * what is showing are handed to m_refine. load has to come first, since remote() dereferences the
 * connection it creates. An online search sends the query, asks which hits to take and requests
 * them. From then on the manager's timer drives ServiceConnection, and the arriving records are
 * imported by OnImportRecords, the callback given to the connection. UpdateSearchStatus follows
 * the steps that can change the state, to pass on the log and announce the change.
 */
#include "desktop/online/CRemoteSearchController.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/online/COnlineSearchMgr.h"
#include "desktop/online/dialogs/QMConfirmRemoteController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IImportService.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/progress/ProgressCallback.h"

using namespace OVServices;
using namespace Quillmark;

namespace {

// The pop-up tells its items apart by id. Search fields without one of the library's get one from here on.
constexpr int kFirstOwnFieldId = 30000;

// Null both when the groups can't be read and when the group no longer exists. The group is looked
// up by id at each use, since the user can delete it between two batches of records.
CBasePtr<IGroup> groupIn(IDatabase& database, std::string_view id)
{
    CBasePtr<IGroups> groups;
    CBasePtr<IGroup> group;
    return database.GetGroups(groups) == Status::Ok && groups->GetGroup(id, group) == Status::Ok ? group
                                                                                                 : nullptr;
}

} // namespace

CRemoteSearchController::CRemoteSearchController(CGroupController& groups, COnlineSearchMgr& manager,
                                                 std::wstring connectionName)
    : m_groups(groups), m_manager(manager), m_name(std::move(connectionName)), m_refine(groups.library())
{
}

void CRemoteSearchController::load()
{
    // The pointer is tested first because activity() dereferences it. A paused retrieval isn't
    // Idle either, so it keeps its connection and its pending records.
    if (!m_connection || activity() == Activity::Idle)
        m_connection = std::make_unique<RemoteConnection>(
            m_groups.library(), m_name, std::bind_front(&CRemoteSearchController::OnImportRecords, this));
}

std::wstring CRemoteSearchController::GetSearchTitle() const
{
    const std::string database = remote() ? remote().file().text(FilterParameter::DatabaseDescription) : "";
    const std::string host = remote() ? remote().file().text(FilterParameter::HostDescription) : "";
    return database.empty() || host.empty() ? wLocalString("IDS_ONLINE_SHORT_TITLE", m_name)
                                            : wLocalString("IDS_ONLINE_TITLE", database, host);
}

SearchChoices<SearchScope> CRemoteSearchController::GetSearchOptionList() const
{
    return {{SearchScope::Whole, wLocalString("IDS_ONLINE_ACTION_RESTART")},
            {SearchScope::Showing, wLocalString("IDS_ONLINE_ACTION_REFINE")}};
}

SearchChoices<Field> CRemoteSearchController::GetFieldLists(SearchScope scope) const
{
    if (SearchesLocally(scope) || !remote())
        return m_refine.GetFieldLists(scope);
    SearchChoices<Field> choices;
    for (const auto& [name, tag, field] : remote()->GetSearchFields()) {
        // A field of None, or one that an earlier choice already has, would make two items
        // indistinguishable. If it comes fourth in the list, three choices precede it and its id
        // becomes 30003.
        const bool isOwn =
            field == Field::None || std::ranges::count(choices, field, &SearchChoice<Field>::id) > 0;
        choices.push_back({isOwn ? static_cast<Field>(kFirstOwnFieldId + choices.size()) : field,
                           Common::UTF8ToWide(name)});
    }
    return choices.empty() ? m_refine.GetFieldLists(scope) : choices;
}

SearchChoices<SearchOp> CRemoteSearchController::GetSearchOperations(SearchScope scope, Field field) const
{
    SearchChoices<SearchOp> comparisons = m_refine.GetSearchOperations(scope, field);
    // An online search offers just the first of the library's comparisons.
    if (!SearchesLocally(scope))
        comparisons.resize(1);
    return comparisons;
}

bool CRemoteSearchController::SearchesLocally(SearchScope scope) const
{
    return scope == SearchScope::Showing;
}

// Terms are matched by the field's title, because an id made up in GetFieldLists depends on its
// position in this connection's list. A term whose title isn't found keeps the id it had.
void CRemoteSearchController::ConvertSearchSpec(SearchSpec& spec)
{
    const auto fields = GetFieldLists(ScopeOf(spec));
    for (SearchTerm& term : spec.terms) {
        const auto named = std::ranges::find(fields, term.fieldName, &SearchChoice<Field>::title);
        if (named != fields.end())
            term.field = named->id;
    }
}

void CRemoteSearchController::Search(const SearchSpec& spec)
{
    if (!SearchesLocally(ScopeOf(spec)))
        return searchOnline(spec);
    // The scope is changed in a copy, so the caller's spec still says Showing.
    SearchSpec inGroup = spec;
    SetScope(inGroup, SearchScope::Whole);
    m_refine.Search(inGroup);
}

void CRemoteSearchController::searchOnline(const SearchSpec& spec)
{
    QWidget* const window = m_groups.library().window();
    if (!remote())
        return PresentError(wLocalString("IDS_ONLINE_CONNECT_ERROR", m_name), window);
    Common::Preferences::strLastConnection = m_name + L".qmz";
    // Both are set before anything is requested, because retrieve, clearGroup, ServiceConnection
    // and OnImportRecords work on them without asking the window again.
    m_database = m_groups.activeDatabase();
    m_groupId = m_groups.currentGroup().id;

    IRemoteDatabase::Hits hits;
    const Status status = remote().Search(spec.make_xml_query(), CreateUndoableProgress().get(), hits);
    // Comes before the outcome is looked at, so that the log is passed on for failed and cancelled
    // searches too.
    UpdateSearchStatus();
    if (status == Status::Ok && hits.offered > 0)
        retrieve(hits);
    else if (status == Status::Ok)
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_ONLINE_NOT_FOUND"),
                      .parent = window});
    else if (status != Status::Cancelled)
        PresentError(wLocalString("IDS_ONLINE_SEARCH_ERROR", remote().reasonFor(status)), window);
}

void CRemoteSearchController::retrieve(const IRemoteDatabase::Hits& hits)
{
    const auto group = groupIn(*m_database, m_groupId);
    QMConfirmRemoteController dialog(m_groups.library().window(), hits.offered, hits.found,
                                     group && group->GetCount() > 0);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog counts hits from 1 and the request from 0: hits 11 through 20 become a start of
    // 10 and a count of 20 - 11 + 1 = 10.
    FailOnError(remote()->RequestRecords(dialog.from() - 1, dialog.through() - dialog.from() + 1));
    // Has to follow the request, as Pause does nothing while no records are pending. It also ends
    // a pause left from an earlier retrieval and registers this search with the manager.
    Pause(false);
    // The group is emptied before the manager's timer can next fire, so the old records go and
    // those just requested are still to come.
    if (dialog.discards())
        clearGroup();
}

void CRemoteSearchController::clearGroup()
{
    const auto group = groupIn(*m_database, m_groupId);
    if (!group)
        return;
    const auto records = group->Copy();
    // In the user's own library they only leave the group.
    FailOnError(m_database == m_groups.library().getUserDatabase()
                    ? group->RemoveRecords(*records)
                    : m_database->DeleteRecords(*records, nullptr));
    m_groups.refreshAll();
    m_groups.displayCurrentGroup();
}

ISearchSource::Activity CRemoteSearchController::activity() const
{
    // The pending count decides first, so m_paused has no effect once nothing is left to retrieve.
    if (!remote() || remote()->GetPendingCount() == 0)
        return Activity::Idle;
    return m_paused ? Activity::Paused : Activity::Running;
}

void CRemoteSearchController::Pause(bool paused)
{
    if (activity() == Activity::Idle)
        return;
    m_paused = paused;
    remote()->SetPaused(paused);
    // The manager forgets a search that is paused at its tick, so resuming has to register it
    // again. Registering one that it still has changes nothing.
    if (!paused)
        m_manager.AddRemoteConnection(*this);
    UpdateSearchStatus();
}

void CRemoteSearchController::Cancel()
{
    if (activity() == Activity::Idle)
        return;
    remote()->Cancel();
    UpdateSearchStatus();
}

void CRemoteSearchController::ServiceConnection()
{
    // IsRunning comes first because m_database is null until an online search has been made. While
    // the database is busy the records wait for a later tick.
    if (!IsRunning() || m_database->IsBusy())
        return;
    const Status status = remote()->ServiceConnection();
    UpdateSearchStatus();
    // The text is composed at once, from the status at hand. With this as the timer's context, the
    // alert is dropped if the controller is destroyed before it is shown.
    if (status == Status::Ok || status == Status::Cancelled)
        return;
    // Later, so that other retrievals go on while the alert is showing.
    QTimer::singleShot(
        0, this,
        [this, text = wLocalString("IDS_ONLINE_RETRIEVE_ERROR", m_name, remote().reasonFor(status))] {
            PresentError(text, m_groups.library().window());
        });
}

Status CRemoteSearchController::OnImportRecords(std::string_view recordsXml)
{
    // Checked before the import, so that nothing is added to the database for a group that is
    // gone.
    const auto group = groupIn(*m_database, m_groupId);
    if (!group)
        return Status::Cancelled; // The user has deleted it.
    const auto duplicates =
        Common::Preferences::bAutoFindDuplicates ? DuplicateHandling::Discard : DuplicateHandling::ImportAll;
    IImportExtension::Result result;
    Status status = GetImportExtension()->ImportXml(recordsXml, *m_database, duplicates, nullptr, result);
    if (status == Status::Ok)
        status = group->AddRecords(*result.imported);
    if (status != Status::Ok)
        return status;
    // The records are stored by now, so a failure to update the window is reported by itself and
    // the connection still gets Ok. They are appended to the list only if their group is the one
    // showing.
    RunReportingFailures([&] {
        if (m_groups.currentGroup().id == m_groupId)
            m_groups.selection().sendAppendGroup(*result.imported);
        m_groups.refreshAll();
    });
    return Status::Ok;
}

void CRemoteSearchController::UpdateSearchStatus()
{
    m_manager.Write(remote()->TakeLog());
    // The exchange stores the new activity as it compares, so each change is announced once,
    // however often this is called during a retrieval.
    if (const Activity now = activity(); now != std::exchange(m_announced, now)) {
        emit activityChanged();
        CommandRouter::shared().invalidate();
    }
}
