#include "desktop/groups/rules/SmartGroupRecalcHelper.h"

#include "desktop/groups/rules/CGroupIdleTask.h"
#include "foundation/failure/StatusError.h"

using namespace OVServices;

void SmartGroupRecalcHelper::TrackChangedRecords(RecordList records)
{
    if (!m_testsAll && records->GetCount() > 0)
        m_pending.push_back(std::move(records));
}

void SmartGroupRecalcHelper::DoFullReset()
{
    const int sliceSize = m_sliceSize; // What the machine and the search have shown stays true.
    *this = {};
    m_testsAll = true;
    m_sliceSize = sliceSize;
}

bool SmartGroupRecalcHelper::RecalcBatch(IDatabase& database, IGroup& group, std::string_view query)
{
    try {
        if (std::exchange(m_testsAll, false))
            ThrowOnError(database.GetAllRecords(m_pending.emplace_back()));
        return !m_pending.empty() && testNextSlice(database, group, query);
    } catch (...) {
        DoFullReset();
        throw;
    }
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
        const MembershipChange change = std::exchange(m_change, {});
        return change.joining && ApplyMembershipChange(group, change);
    }
    const RecordList slice = records->CopyRange(m_tested, m_sliceSize);
    RecordList hits;
    const auto began = std::chrono::steady_clock::now();
    ThrowOnError(database.Search(query, slice.get(), nullptr, hits));
    resize(slice->GetCount(), std::chrono::steady_clock::now() - began);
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
