#include "desktop/groups/rules/IUnfiledGroup.h"

#include "desktop/groups/rules/AutoGroupSettings.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

#include <bit>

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

void IUnfiledGroup::HintForGroupChanged()
{
    m_filingChanged = true;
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

IUnfiledGroup::Filed IUnfiledGroup::filedNumbers() const
{
    CBasePtr<IGroups> groups;
    ThrowOnError(database().GetGroups(groups));
    Filed filed;
    for (const GroupType type : {GroupType::Plain, GroupType::Smart}) {
        if (!files(type))
            continue;
        for (const std::string& id : groups->GetGroupIDs(type)) {
            CBasePtr<IGroup> group;
            ThrowOnError(groups->GetGroup(id, group));
            for (const RecordId& record : group->GetRecordIDs()) {
                const auto word = std::size_t(record.number) / 64;
                if (word >= filed.size())
                    filed.resize(word + 1);
                filed[word] |= std::uint64_t(1) << (record.number % 64);
            }
        }
    }
    return filed;
}

// Only the records whose filing the change of groups has turned are tested: dropping a few references into a
// group had Unfiled go through the million of the library and its own, half of the drop's time. Of those
// that are filed no longer, the group takes only what the library holds: one that left its groups for the
// Trash, or was deleted, doesn't join.
bool IUnfiledGroup::followFiling(const Filed& filed)
{
    std::vector<RecordId> turned, unfiled;
    for (std::size_t word = 0; word < std::max(filed.size(), m_filed.size()); ++word) {
        const std::uint64_t now = word < filed.size() ? filed[word] : 0;
        const std::uint64_t before = word < m_filed.size() ? m_filed[word] : 0;
        for (std::uint64_t bits = now ^ before; bits != 0; bits &= bits - 1) {
            const RecordId id{database().GetKey(), static_cast<int>(word * 64) + std::countr_zero(bits)};
            turned.push_back(id);
            if (!(now >> (id.number % 64) & 1))
                unfiled.push_back(id);
        }
    }
    return !turned.empty() && MergeGroupMembership(group(), *GetDatabaseService()->CreateRecordList(turned),
                                                   GetDatabaseService()->CreateRecordList(unfiled));
}

// Only the new records are tested while the groups that file them stay as they were, so that an import's
// million is not copied over and again with every other record of the library.
bool IUnfiledGroup::executeTask()
{
    Filed filed = filedNumbers();
    const auto isUnfiled = [&](const RecordId& record) {
        const auto word = std::size_t(record.number) / 64;
        return word >= filed.size() || !(filed[word] >> (record.number % 64) & 1);
    };
    const auto unfiledOf = [&](const RecordList& records) {
        if (std::ranges::all_of(records->GetRecordIDs(), isUnfiled))
            return records;
        std::vector<RecordId> unfiled;
        std::ranges::copy_if(records->GetRecordIDs(), std::back_inserter(unfiled), isUnfiled);
        return GetDatabaseService()->CreateRecordList(unfiled);
    };
    bool changed = false;
    if (m_testsAll) {
        RecordList all;
        ThrowOnError(database().GetAllRecords(all));
        changed = MergeGroupMembership(group(), group(), unfiledOf(all));
        m_testsAll = false;
        m_untested.clear();
    } else if (m_filingChanged) {
        changed = followFiling(filed);
    }
    m_filingChanged = false;
    for (; !m_untested.empty(); m_untested.pop_front())
        changed |= MergeGroupMembership(group(), *m_untested.front(), unfiledOf(m_untested.front()));
    m_filed = std::move(filed);
    return changed;
}
