/*
 * Keeps a group of recent references by a search built from a setting, and leaves the queue of
 * records and their testing to m_recalc.
 */
#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"
#include "desktop/groups/rules/SmartGroupRecalcHelper.h"

#include <chrono>

class AutoGroupSettings;

// Recently Added: the references that came into the library within the chosen number of days.
class IRecentlyAddedGroup : public CGroupIdleTask {
public:
    IRecentlyAddedGroup(CBasePtr<OVServices::IDatabase> database, CBasePtr<OVServices::IGroup> group,
                        const AutoGroupSettings& settings);

    void HintForExecute(const Hint& hint) override;
    // Rebuilds the query without comparing the number of days.
    void HintForRuleChanged() override { startOver(); }
    bool isWaiting() const override { return m_recalc.isWaiting(); }

private:
    bool executeTask() override { return m_recalc.RecalcBatch(database(), group(), m_query, isAwaited()); }
    // Waiting for the pool counts as completed, as wake() makes the task due again.
    bool ExecuteCompleted() const override { return m_recalc.NothingToRecalc() || m_recalc.isWaiting(); }
    void startOver();

    // Held by reference, so the settings must outlive the task.
    const AutoGroupSettings& m_settings;
    std::string m_query;
    std::chrono::system_clock::time_point m_queryTime;
    SmartGroupRecalcHelper m_recalc;
};
