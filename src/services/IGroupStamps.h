#pragma once

#include "services/IBase.h"
#include "services/IGroup.h"
#include "services/Status.h"

namespace Quillmark {

// Remembers whether a computed group's members are up to date. Any change to a record ends that.
class IGroupStamps : public Orvane::IBase {
public:
    virtual bool IsCurrent(OVServices::IGroup& group) const = 0;
    virtual Status SetCurrent(OVServices::IGroup& group, bool current) = 0;
};

} // namespace Quillmark
