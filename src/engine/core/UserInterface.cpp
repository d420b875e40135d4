#include "engine/core/UserInterface.h"

#include "engine/core/Guard.h"

namespace Engine {

UserInterface& UserInterface::instance()
{
    static UserInterface* const link = new UserInterface;
    return *link;
}

void UserInterface::onPreferencesChanged(std::function<void()> listener)
{
    m_listeners.push_back(std::move(listener));
}

void UserInterface::SetCallback(CBasePtr<Quillmark::IUIServicesCallback> callback)
{
    m_callback = std::move(callback);
}

void UserInterface::NotifyPreferencesChanged()
{
    for (const auto& listener : m_listeners)
        OVServices::ReportOnError(Guard(listener));
}

} // namespace Engine
