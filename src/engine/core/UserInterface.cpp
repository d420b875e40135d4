/*
 * Makes the link on first use, never deletes it, and keeps the callback that was set last.
 */
#include "engine/core/UserInterface.h"

namespace Engine {

UserInterface& UserInterface::instance()
{
    static UserInterface* const link = new UserInterface;
    return *link;
}

void UserInterface::SetCallback(CBasePtr<Quillmark::IUIServicesCallback> callback)
{
    m_callback = std::move(callback);
}

} // namespace Engine
