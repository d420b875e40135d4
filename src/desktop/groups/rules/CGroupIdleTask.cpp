#include "desktop/groups/rules/CGroupIdleTask.h"

#include "foundation/failure/StatusError.h"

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

bool CGroupIdleTask::Execute()
{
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

std::string CGroupIdleTask::rule(std::string_view name) const
{
    std::string value;
    return m_group->GetRule(name, value) == Status::Ok ? value : std::string();
}

bool MergeGroupMembership(IGroup& group, const IRecordList& tested, const IRecordList& found)
{
    const auto leaving = tested.Intersection(group)->Difference(found);
    const auto joining = found.Difference(group);
    if (joining->GetCount() > 0)
        ThrowOnError(group.AddRecords(*joining));
    if (leaving->GetCount() > 0)
        ThrowOnError(group.RemoveRecords(*leaving));
    return joining->GetCount() + leaving->GetCount() > 0;
}
