/*
 * Keeps the group equal to the result of its stored search. m_recalc queues the records and tests
 * them over several runs, while this class supplies the search's text and the library's stamp,
 * which decides at construction whether everything is tested.
 */
#include "desktop/groups/rules/CSmartGroupTask.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IGroupStamps.h"

using namespace OVServices;

CSmartGroupTask::CSmartGroupTask(CBasePtr<IDatabase> database, CBasePtr<IGroup> smartGroup)
    : CGroupIdleTask(std::move(database), std::move(smartGroup)), m_search(rule(kRule))
{
    // Both callbacks survive DoFullReset, so setting them once is enough.
    m_recalc.setWake([this] { wake(); });
    m_recalc.setLibraryRecords([this] { return libraryRecords(); });
    if (!GetGroupStamps()->IsCurrent(group()))
        m_recalc.DoFullReset();
}

void CSmartGroupTask::HintForExecute(const Hint& hint)
{
    m_recalc.TrackChangedRecords(hint.records);
    trigger(); // Even with nothing to test, since a deletion too has made the stamp old.
}

void CSmartGroupTask::HintForRuleChanged()
{
    if (std::string search = rule(kRule); search != m_search) {
        m_search = std::move(search);
        m_recalc.DoFullReset();
        trigger();
    }
}

bool CSmartGroupTask::executeTask()
{
    if (m_search.empty())
        throw StatusError(Status::NoProperty);
    const bool changed = m_recalc.RecalcBatch(database(), group(), m_search, isAwaited());
    // Stamped only once nothing is left to test: a group left half tested stays out of date, and
    // the next task made for it tests the whole library.
    if (m_recalc.NothingToRecalc() && !GetGroupStamps()->IsCurrent(group()))
        ThrowOnError(GetGroupStamps()->SetCurrent(group(), true));
    return changed;
}
