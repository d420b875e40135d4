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
    void HintForGroupChanged() override;
    bool uses(std::string_view, OVServices::GroupType type) const override { return files(type); }

private:
    // A bit for each record number up to the highest that is filed.
    using Filed = std::vector<std::uint64_t>;

    bool executeTask() override;
    bool files(OVServices::GroupType type) const;
    Filed filedNumbers() const;
    // Those whose filing has changed since the last run leave or join.
    bool followFiling(const Filed& filed);
    void testAll();

    const AutoGroupSettings& m_settings;
    bool m_testsAll = true;
    bool m_filingChanged = false;
    Filed m_filed;                     // As the last run found it.
    std::deque<RecordList> m_untested; // Created since the last run, while it doesn't test all.
};
