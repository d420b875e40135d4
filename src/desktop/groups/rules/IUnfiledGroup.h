#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"

#include <deque>

class AutoGroupSettings;

// Unfiled: the references that are in no plain group and, if the user so chooses, in no smart group.
class IUnfiledGroup : public CGroupIdleTask {
public:
    IUnfiledGroup(CBasePtr<OVServices::IDatabase> database, CBasePtr<OVServices::IGroup> group,
                  const AutoGroupSettings& settings);

    void HintForExecute(const Hint& hint) override;
    void HintForRuleChanged() override { testAll(); }
    void HintForGroupChanged() override { testAll(); }
    bool uses(std::string_view, OVServices::GroupType type) const override { return files(type); }

private:
    bool executeTask() override;
    bool files(OVServices::GroupType type) const;
    // A flag for each record number up to the highest that is filed.
    std::vector<bool> filedNumbers() const;
    void testAll();

    const AutoGroupSettings& m_settings;
    bool m_testsAll = true;
    std::deque<RecordList> m_untested; // Created since the last run, while it doesn't test all.
};
