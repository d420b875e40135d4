#pragma once

#include "services/IBase.h"
#include "services/IGroup.h"
#include "services/Status.h"

namespace OVServices {

// Computes the members of the groups whose "RuleCallback" rule names it.
class IRuleCallback : public Orvane::IBase {
public:
    virtual Status Recompute(IDatabase& database, IGroup& group) = 0;
};

} // namespace OVServices
