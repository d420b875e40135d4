/*
 * Reaches the stamp of a Group behind the IGroup interface; another implementation of IGroup is
 * reported as not current and can't be set.
 */
#include "engine/store/api/GroupStamps.h"

#include "engine/store/api/Group.h"

namespace Engine {

bool GroupStamps::IsCurrent(OVServices::IGroup& group) const
{
    const auto* ours = dynamic_cast<Group*>(&group);
    return ours && ours->isCurrent();
}

Status GroupStamps::SetCurrent(OVServices::IGroup& group, bool current)
{
    auto* ours = dynamic_cast<Group*>(&group);
    return ours ? ours->setCurrent(current) : Status::NullParameter;
}

} // namespace Engine
