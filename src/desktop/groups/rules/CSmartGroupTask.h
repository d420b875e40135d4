#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"
#include "desktop/groups/rules/SmartGroupRecalcHelper.h"

// A smart group: the records that its stored search finds. Only changed records are tested again, and a
// group that the library has stamped as current is not searched at all.
class CSmartGroupTask : public CGroupIdleTask {
public:
    // The rule that holds the search, as StorableSearchSpec writes it.
    static constexpr std::string_view kRule = "SEARCH";

    CSmartGroupTask(CBasePtr<OVServices::IDatabase> database, CBasePtr<OVServices::IGroup> group);

    void HintForExecute(const Hint& hint) override;
    void HintForRuleChanged() override;
    bool isWaiting() const override { return m_recalc.isWaiting(); }

private:
    bool executeTask() override;
    bool ExecuteCompleted() const override { return m_recalc.NothingToRecalc() || m_recalc.isWaiting(); }

    std::string m_search;
    SmartGroupRecalcHelper m_recalc;
};
