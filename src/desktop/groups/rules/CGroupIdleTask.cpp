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

// A list is made only of what leaves or joins, and the found ones join as they are when none is a member yet:
// after an import, or at a group's first run, they may be a million.
bool MergeGroupMembership(IGroup& group, const IRecordList& tested, const IRecordList& found)
{
    std::vector<RecordId> leaving;
    for (const RecordId& id : tested.GetRecordIDs()) {
        if (group.Contains(id) && !found.Contains(id))
            leaving.push_back(id);
    }
    CBasePtr<IRecordList> others;
    if (group.GetCount() > 0 &&
        std::ranges::any_of(found.GetRecordIDs(), [&](const RecordId& id) { return group.Contains(id); }))
        others = found.Difference(group);
    const IRecordList& joining = others ? *others : found;
    const int changes = joining.GetCount() + static_cast<int>(leaving.size());
    if (joining.GetCount() > 0)
        ThrowOnError(group.AddRecords(joining));
    if (!leaving.empty())
        ThrowOnError(group.RemoveRecords(*GetDatabaseService()->CreateRecordList(leaving)));
    return changes > 0;
}
