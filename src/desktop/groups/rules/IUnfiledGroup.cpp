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
    if (!hint.anyCreated)
        return;
    if (!m_testsAll)
        m_untested.push_back(hint.records);
    trigger();
}

void IUnfiledGroup::testAll()
{
    m_testsAll = true;
    m_untested.clear();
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

// Only the new records are tested while the groups that file them stay as they were, so that an import's
// million is not copied over and again with every other record of the library.
bool IUnfiledGroup::executeTask()
{
    const std::vector<bool> filed = filedNumbers();
    const auto unfiledOf = [&](const RecordList& records) {
        const auto isUnfiled = [&](const RecordId& record) {
            return record.number >= std::ssize(filed) || !filed[record.number];
        };
        if (std::ranges::all_of(records->GetRecordIDs(), isUnfiled))
            return records;
        std::vector<RecordId> unfiled;
        std::ranges::copy_if(records->GetRecordIDs(), std::back_inserter(unfiled), isUnfiled);
        return GetDatabaseService()->CreateRecordList(unfiled);
    };
    if (m_testsAll) {
        RecordList all;
        ThrowOnError(database().GetAllRecords(all));
        const bool changed = MergeGroupMembership(group(), group(), *unfiledOf(all));
        m_testsAll = false;
        m_untested.clear();
        return changed;
    }
    bool changed = false;
    for (; !m_untested.empty(); m_untested.pop_front())
        changed |= MergeGroupMembership(group(), *m_untested.front(), *unfiledOf(m_untested.front()));
    return changed;
}
