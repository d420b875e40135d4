#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"

#include <memory>

namespace Common {
class CSetSearchSpec;
}

// A combined group: a set expression over other groups. While it can't be evaluated, as when one of those has
// been deleted, the group is empty.
class CSetSearchGroupTask : public CGroupIdleTask {
public:
    // The rule that holds the expression, as CSetSearchSpec writes it.
    static constexpr std::string_view kRule = "SET_SEARCH";

    CSetSearchGroupTask(CBasePtr<OVServices::IDatabase> database, CBasePtr<OVServices::IGroup> group);
    ~CSetSearchGroupTask() override;

    void HintForExecute(const Hint& hint) override;
    void HintForRuleChanged() override;
    std::span<const std::string> GetDependencies() const override { return m_providers; }
    void Kill() override;

private:
    bool executeTask() override;
    void readExpression();

    std::string m_text;
    std::unique_ptr<Common::CSetSearchSpec> m_expression; // Null once killed.
    std::vector<std::string> m_providers;
};
