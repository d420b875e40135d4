#pragma once

#include "desktop/groups/sets/CRuleBasedSet.h"

// The user's groups that are in no group set, so that none is lost from view. It shows only while there are
// any.
class CUnfiledGroupsSet : public CRuleBasedSet {
public:
    explicit CUnfiledGroupsSet(CGroupController& controller);

    bool isShownIn(DisplayMode mode) const override;

private:
    std::wstring getHeadingLabel() const override;
    std::vector<std::string> getSetMembership(OVServices::IGroups& groups) override;
};
