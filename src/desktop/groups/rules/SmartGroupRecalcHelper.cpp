#include "desktop/groups/rules/SmartGroupRecalcHelper.h"

#include "desktop/groups/rules/CGroupIdleTask.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"

using namespace OVServices;

void SmartGroupRecalcHelper::TrackChangedRecords(RecordList records)
{
    if (!m_testsAll && records->GetCount() > 0)
        m_pending.push_back(std::move(records));
}

void SmartGroupRecalcHelper::DoFullReset()
{
    const int sliceSize = m_sliceSize; // What the machine and the search have shown stays true.
    std::function<void()> wake = std::move(m_wake);
    std::function<RecordList()> libraryRecords = std::move(m_libraryRecords);
    *this = {}; // A search aside under way is told to nobody.
    m_testsAll = true;
    m_sliceSize = sliceSize;
    m_wake = std::move(wake);
    m_libraryRecords = std::move(libraryRecords);
}

bool SmartGroupRecalcHelper::RecalcBatch(IDatabase& database, IGroup& group, std::string_view query,
                                         bool awaited)
{
    try {
        if (std::exchange(m_testsAll, false)) {
            if (m_libraryRecords)
                m_pending.push_back(m_libraryRecords());
            else
                ThrowOnError(database.GetAllRecords(m_pending.emplace_back()));
        }
        if (m_pending.empty() || isWaiting())
            return false;
        if (!m_aside && m_tested == 0 && m_pending.front()->GetCount() > kMostSlice && m_wake) {
            searchAside(database, query, awaited);
            if (isWaiting())
                return false;
        }
        return testNextSlice(database, group, query);
    } catch (...) {
        DoFullReset();
        throw;
    }
}

void SmartGroupRecalcHelper::searchAside(IDatabase& database, std::string_view query, bool awaited)
{
    const auto aside = std::make_shared<Aside>();
    aside->wake = m_wake;
    m_aside = aside;
    using Kind = Quillmark::IDatabaseExtension::Aside;
    ThrowOnError(GetDatabaseExtension()->SearchAside(
        database, query, m_pending.front(), awaited ? Kind::Promptly : Kind::Yielding,
        [told = std::weak_ptr(aside)](Status status, std::vector<RecordId> found) {
            const std::shared_ptr<Aside> aside = told.lock();
            if (!aside)
                return;
            aside->ended = true;
            aside->inSlices = status == Status::NotImplemented;
            aside->status = aside->inSlices ? Status::Ok : status;
            aside->found = std::move(found);
            aside->wake();
        }));
}

SmartGroupRecalcHelper::RecordList SmartGroupRecalcHelper::foundAside(const IRecordList& slice) const
{
    ThrowOnError(m_aside->status);
    const std::span<const RecordId> found = m_aside->found;
    std::size_t end = m_aside->taken;
    for (const RecordId& id : slice.GetRecordIDs()) {
        if (end < found.size() && found[end] == id)
            ++end;
    }
    const RecordList taken =
        GetDatabaseService()->CreateRecordList(found.subspan(m_aside->taken, end - m_aside->taken));
    m_aside->taken = end;
    return taken;
}

// It grows by at most twice its size at a time, so that one slice that the machine happened to run quickly
// doesn't make the next one long.
void SmartGroupRecalcHelper::resize(int tested, std::chrono::nanoseconds took)
{
    if (tested < m_sliceSize)
        return; // The end of a list, which says little.
    const double wanted = double(tested) * double(std::chrono::nanoseconds(kSliceTime).count()) /
                          double(std::max<std::int64_t>(took.count(), 1));
    m_sliceSize =
        static_cast<int>(std::clamp(wanted, double(kLeastSlice), std::min(2.0 * tested, double(kMostSlice))));
}

bool SmartGroupRecalcHelper::testNextSlice(IDatabase& database, IGroup& group, std::string_view query)
{
    const RecordList records = m_pending.front();
    // The group changes in a turn of its own, after the last slice's.
    if (m_tested >= records->GetCount()) {
        m_pending.pop_front();
        m_tested = 0;
        m_aside.reset();
        const MembershipChange change = std::exchange(m_change, {});
        return change.joining && ApplyMembershipChange(group, change);
    }
    RecordList slice, hits;
    if (m_aside && !m_aside->inSlices && m_tested == 0 && group.GetCount() == 0) {
        // A group that has none, as a new one, takes what was found as it is, so that none of it is
        // compared or copied: in slices, that took the window 7 ms of creating a smart group of a million
        // references.
        ThrowOnError(m_aside->status);
        std::vector<RecordId> found = std::move(m_aside->found);
        m_pending.pop_front();
        m_aside.reset();
        const bool any = !found.empty();
        if (any)
            ThrowOnError(group.TakeRecords(std::move(found)));
        return any;
    }
    if (m_aside && !m_aside->inSlices) {
        slice = records->CopyRange(m_tested, kMostSlice);
        hits = foundAside(*slice);
    } else {
        slice = records->CopyRange(m_tested, m_sliceSize);
        const auto began = std::chrono::steady_clock::now();
        ThrowOnError(database.Search(query, slice.get(), nullptr, hits));
        resize(slice->GetCount(), std::chrono::steady_clock::now() - began);
    }
    // What the slice asks of the group is worked out with it: at the end of a list of a million, working it
    // out for all took the window 11 to 91 ms.
    const MembershipChange change = MembershipChangeOf(group, *slice, hits);
    if (m_change.joining) {
        ThrowOnError(m_change.joining->AddRecords(*change.joining));
        ThrowOnError(m_change.leaving->AddRecords(*change.leaving));
    } else {
        m_change = change;
    }
    m_tested += slice->GetCount();
    return false;
}
