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
    *this = {};
    m_testsAll = true;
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

bool SmartGroupRecalcHelper::testNextSlice(IDatabase& database, IGroup& group, std::string_view query)
{
    const RecordList records = m_pending.front();
    const RecordList slice = records->CopyRange(m_tested, kBatchSize);
    RecordList hits;
    ThrowOnError(database.Search(query, slice.get(), nullptr, hits));
    if (m_found)
        ThrowOnError(m_found->AddRecords(*hits));
    else
        m_found = hits;

    m_tested += slice->GetCount();
    if (m_tested < records->GetCount())
        return false;
    m_pending.pop_front();
    m_tested = 0;
    return MergeGroupMembership(group, *records, *std::exchange(m_found, nullptr));
}
