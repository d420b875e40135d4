#pragma once

#include "services/IUIServiceExtension.h"

#include <functional>
#include <vector>

namespace Engine {

// The engine's link to the application that loaded it.
class UserInterface final : public CBaseObject<Quillmark::IUIServiceExtension> {
public:
    static UserInterface& instance();

    // Null in a program without windows, and after the application has begun to quit.
    CBasePtr<Quillmark::IUIServicesCallback> callback() const { return m_callback; }
    // For a part that keeps something which it derived from the preferences.
    void onPreferencesChanged(std::function<void()> listener);

    void SetCallback(CBasePtr<Quillmark::IUIServicesCallback> callback) override;
    void NotifyPreferencesChanged() override;

private:
    UserInterface() { AddRef(); }

    CBasePtr<Quillmark::IUIServicesCallback> m_callback;
    std::vector<std::function<void()>> m_listeners;
};

} // namespace Engine
