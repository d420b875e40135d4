/*
 * Declares the service that tells and sets whether a group is current with its library.
 */
#pragma once

#include "services/IGroupStamps.h"

namespace Engine {

// Service 116.
class GroupStamps final : public CBaseObject<Quillmark::IGroupStamps> {
public:
    bool IsCurrent(OVServices::IGroup& group) const override;
    Status SetCurrent(OVServices::IGroup& group, bool current) override;
};

} // namespace Engine
