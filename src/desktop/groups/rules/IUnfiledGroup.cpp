#include "desktop/groups/rules/IUnfiledGroup.h"

#include "desktop/groups/rules/AutoGroupSettings.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

using namespace OVServices;

IUnfiledGroup::IUnfiledGroup(CBasePtr<IDatabase> database, CBasePtr<IGroup> group,
                             const AutoGroupSettings& settings)
    : CGroupIdleTask(std::move(database), std::move(group)), m_settings(settings)
{
}

void IUnfiledGroup::HintForExecute(const Hint& hint)
{
    if (hint.anyCreated)
        trigger();
}

bool IUnfiledGroup::files(GroupType type) const
{
    return type == GroupType::Plain || (type == GroupType::Smart && m_settings.includesSmartGroups());
}

std::vector<bool> IUnfiledGroup::filedNumbers() const
{
    CBasePtr<IGroups> groups;
    ThrowOnError(database().GetGroups(groups));
    std::vector<bool> filed;
    for (const GroupType type : {GroupType::Plain, GroupType::Smart}) {
        if (!files(type))
            continue;
        for (const std::string& id : groups->GetGroupIDs(type)) {
            CBasePtr<IGroup> group;
            ThrowOnError(groups->GetGroup(id, group));
            for (const RecordId& record : group->GetRecordIDs()) {
                if (record.number >= std::ssize(filed))
                    filed.resize(std::size_t(record.number) + 1);
                filed[record.number] = true;
            }
        }
    }
    return filed;
}

bool IUnfiledGroup::executeTask()
{
    const std::vector<bool> filed = filedNumbers();
    RecordList all;
    ThrowOnError(database().GetAllRecords(all));
    std::vector<RecordId> unfiled;
    std::ranges::copy_if(all->GetRecordIDs(), std::back_inserter(unfiled), [&](const RecordId& record) {
        return record.number >= std::ssize(filed) || !filed[record.number];
    });
    return MergeGroupMembership(group(), group(), *GetDatabaseService()->CreateRecordList(unfiled));
}
