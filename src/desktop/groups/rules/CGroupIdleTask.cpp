#include "desktop/groups/rules/CGroupIdleTask.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

using namespace OVServices;

CGroupIdleTask::CGroupIdleTask(CBasePtr<IDatabase> database, CBasePtr<IGroup> group)
    : m_database(std::move(database)), m_group(std::move(group)), m_groupId(m_group->GetID())
{
}

bool CGroupIdleTask::uses(std::string_view groupId, GroupType) const
{
    const auto providers = GetDependencies();
    return std::ranges::find(providers, groupId) != providers.end();
}

bool CGroupIdleTask::Execute(QDeadlineTimer turnEnd)
{
    m_turnEnd = turnEnd;
    m_yielded = false;
    const bool wasDead = m_dead;
    bool changed = false;
    try {
        changed = executeTask();
        m_dead = false;
    } catch (const StatusError&) {
        m_dead = true; // The group's icon shows it: nobody has asked for this run, so there is no alert.
    }
    m_due = !m_dead && !ExecuteCompleted();
    return changed || m_dead != wasDead;
}

void CGroupIdleTask::wake()
{
    trigger();
    if (m_woken)
        m_woken();
}

CGroupIdleTask::RecordList CGroupIdleTask::libraryRecords() const
{
    if (m_libraryRecords)
        return m_libraryRecords();
    RecordList records;
    ThrowOnError(m_database->GetAllRecords(records));
    return records;
}

std::string CGroupIdleTask::rule(std::string_view name) const
{
    std::string value;
    return m_group->GetRule(name, value) == Status::Ok ? value : std::string();
}

// A list is made only of what leaves or joins, and the found ones join as they are when none is a member yet:
// after an import, or at a group's first run, they may be a million. Those that leave are the tested ones
// that weren't found, few of many as a rule, which the lists pick out of each other by a bit for each record
// where both are many: tested one by one in the group and among the found, Unfiled's million took most of
// the time of dropping references into a group.
MembershipChange MembershipChangeOf(const IGroup& group, const IRecordList& tested,
                                    const CBasePtr<IRecordList>& found)
{
    // A group that has none, as a new one until its search has ended, loses none: asking it of each of the
    // million tested took the window 50 ms of creating a smart group.
    if (group.GetCount() == 0)
        return {found, GetDatabaseService()->CreateRecordList()};
    MembershipChange change{found, tested.Difference(*found)->Intersection(group)};
    if (group.GetCount() > 0 &&
        std::ranges::any_of(found->GetRecordIDs(), [&](const RecordId& id) { return group.Contains(id); }))
        change.joining = found->Difference(group);
    return change;
}

bool ApplyMembershipChange(IGroup& group, const MembershipChange& change)
{
    if (change.joining->GetCount() > 0)
        ThrowOnError(group.AddRecords(*change.joining));
    if (change.leaving->GetCount() > 0)
        ThrowOnError(group.RemoveRecords(*change.leaving));
    return change.joining->GetCount() + change.leaving->GetCount() > 0;
}
