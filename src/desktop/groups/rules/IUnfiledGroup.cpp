#include "desktop/groups/rules/IUnfiledGroup.h"

#include "desktop/groups/rules/AutoGroupSettings.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

#include <QDeadlineTimer>

#include <bit>

using namespace OVServices;

namespace {

// As long as a turn of the groups' tasks lasts.
constexpr std::chrono::milliseconds kGatheringTime{5};

} // namespace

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
    m_gathering.reset();
    trigger();
}

void IUnfiledGroup::testAll()
{
    m_testsAll = true;
    m_untested.clear();
    m_pass.reset();
    m_gathering.reset();
    trigger();
}

void IUnfiledGroup::restartPass()
{
    if (!m_pass)
        return;
    if (m_pass->all)
        m_testsAll = true;
    else
        m_untested.push_front(std::move(m_pass->records));
    m_pass.reset();
}

bool IUnfiledGroup::files(GroupType type) const
{
    return type == GroupType::Plain || (type == GroupType::Smart && m_settings.includesSmartGroups());
}

std::optional<IUnfiledGroup::Filed> IUnfiledGroup::filedNumbers()
{
    CBasePtr<IGroups> groups;
    ThrowOnError(database().GetGroups(groups));
    const bool listedNow = !m_gathering;
    if (listedNow) {
        m_gathering = Gathering{{}, 0, {}};
        for (const GroupType type : {GroupType::Plain, GroupType::Smart}) {
            if (files(type))
                std::ranges::move(groups->GetGroupIDs(type), std::back_inserter(m_gathering->ids));
        }
    }
    Gathering& gathering = *m_gathering;
    const QDeadlineTimer deadline = std::min(QDeadlineTimer(kGatheringTime), turnEnd());
    const auto turnLeft = [&](int members) {
        return m_gatheredOnce || (members < kSlice && !deadline.hasExpired());
    };
    for (int members = 0; gathering.read < gathering.ids.size() && turnLeft(members); ++gathering.read) {
        CBasePtr<IGroup> group;
        // One gone since an earlier turn made the list: they are listed again.
        if (const Status status = groups->GetGroup(gathering.ids[gathering.read], group);
            status != Status::Ok) {
            if (listedNow)
                ThrowOnError(status);
            m_gathering.reset();
            return filedNumbers();
        }
        Filed& filed = gathering.filed;
        const std::span<const RecordId> ids = group->GetRecordIDs();
        members += static_cast<int>(ids.size());
        for (const RecordId& record : ids) {
            const auto word = std::size_t(record.number) / 64;
            if (word >= filed.size())
                filed.resize(word + 1);
            filed[word] |= std::uint64_t(1) << (record.number % 64);
        }
    }
    if (gathering.read < gathering.ids.size())
        return std::nullopt;
    Filed filed = std::move(gathering.filed);
    m_gathering.reset();
    m_gatheredOnce = true;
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

namespace {

bool isUnfiled(std::span<const std::uint64_t> filed, const RecordId& record)
{
    const auto word = std::size_t(record.number) / 64;
    return word >= filed.size() || !(filed[word] >> (record.number % 64) & 1);
}

} // namespace

void IUnfiledGroup::beginPass(RecordList records, bool all, Filed filed)
{
    std::vector<RecordId> found;
    found.reserve(std::size_t(records->GetCount()));
    m_pass = Pass{std::move(records), all, std::move(filed), 0, std::move(found)};
}

bool IUnfiledGroup::testSlice()
{
    Pass& pass = *m_pass;
    const std::span<const RecordId> ids = pass.records->GetRecordIDs();
    const auto begin = static_cast<std::size_t>(pass.tested);
    const std::size_t end = std::min(ids.size(), begin + kSlice);
    std::ranges::copy_if(ids.subspan(begin, end - begin), std::back_inserter(pass.found),
                         [&](const RecordId& id) { return isUnfiled(pass.filed, id); });
    pass.tested = static_cast<int>(end);
    if (end < ids.size())
        return false;
    // Giving the group what a pass of many slices found takes a turn's worth of its own, 2.6 ms at a million:
    // it begins a turn rather than running past the end of one that the slices have used.
    if (end > std::size_t(kSlice) && !std::exchange(pass.endsNow, true)) {
        yieldTurn();
        return false;
    }
    Pass done = std::move(pass);
    m_pass.reset();
    m_filed = std::move(done.filed);
    // All that it found are its members, which a group that has none, as at the library's opening, takes as
    // they are: the change's copy of a million took the window 30 to 48 ms.
    if (done.all && group().GetCount() == 0) {
        const bool any = !done.found.empty();
        if (any)
            ThrowOnError(group().TakeRecords(std::move(done.found)));
        return any;
    }
    return MergeGroupMembership(group(), done.all ? group() : *done.records,
                                GetDatabaseService()->TakeRecordList(std::move(done.found)));
}

// Only the new records are tested while the groups that file them stay as they were, so that an import's
// million is not copied over and again with every other record of the library. A group whose members change
// meanwhile begins the pass under way again, by the filing as it is then.
bool IUnfiledGroup::executeTask()
{
    try {
        if (m_pass && m_filingChanged)
            restartPass();
        bool changed = false;
        if (!m_pass) {
            std::optional<Filed> gathered = filedNumbers();
            if (!gathered)
                return false;
            Filed filed = std::move(*gathered);
            if (m_testsAll) {
                RecordList all = libraryRecords();
                m_testsAll = false;
                m_untested.clear();
                m_filingChanged = false;
                beginPass(std::move(all), true, std::move(filed));
            } else {
                if (std::exchange(m_filingChanged, false))
                    changed = followFiling(filed);
                m_filed = filed;
                if (m_untested.empty())
                    return changed;
                beginPass(std::move(m_untested.front()), false, std::move(filed));
                m_untested.pop_front();
            }
        }
        return testSlice() || changed;
    } catch (...) {
        restartPass();
        throw;
    }
}
