#pragma once

#include "desktop/groups/sets/CStandardGroupSet.h"

// A set of the user's own groups: plain, smart and combined. It has their rules kept current.
class CRuleBasedSet : public CStandardGroupSet {
public:
    using CStandardGroupSet::CStandardGroupSet;

    void RefreshSet() override;
    GroupRow describe(std::string_view id) const override;
    MenuTable GetDynamicMenu(std::string_view id) const override;
};
