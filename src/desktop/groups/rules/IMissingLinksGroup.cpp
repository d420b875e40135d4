/*
 * Collects changed records between runs, then looks for missing files among those that are members
 * and drops the members whose files are all found.
 */
#include "desktop/groups/rules/IMissingLinksGroup.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"

using namespace OVServices;

IMissingLinksGroup::IMissingLinksGroup(CBasePtr<IDatabase> database, CBasePtr<IGroup> group)
    : CGroupIdleTask(std::move(database), std::move(group)),
      m_changed(GetDatabaseService()->CreateRecordList())
{
}

void IMissingLinksGroup::HintForExecute(const Hint& hint)
{
    // The hint's list is shared by all tasks, so its records are merged into this task's own.
    m_changed = m_changed->Union(*hint.records);
    trigger();
}

bool IMissingLinksGroup::executeTask()
{
    // With {4, 7, 9} changed and members {4, 7}, only 4 and 7 are tested; if 7 alone is missing
    // files, 4 leaves.
    const RecordList tested =
        std::exchange(m_changed, GetDatabaseService()->CreateRecordList())->Intersection(group());
    if (tested->GetCount() == 0)
        return false;
    RecordList missing;
    ThrowOnError(GetDatabaseExtension()->FindMissingLinks(*tested, nullptr, missing));
    return MergeGroupMembership(group(), *tested, missing);
}
