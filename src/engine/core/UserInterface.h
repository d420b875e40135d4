#pragma once

#include "services/IUIServiceExtension.h"

namespace Engine {

// The engine's link to the application that loaded it.
class UserInterface final : public CBaseObject<Quillmark::IUIServiceExtension> {
public:
    static UserInterface& instance();

    // Null in a program without windows, and after the application has begun to quit.
    CBasePtr<Quillmark::IUIServicesCallback> callback() const { return m_callback; }

    void SetCallback(CBasePtr<Quillmark::IUIServicesCallback> callback) override;

private:
    UserInterface() { AddRef(); }

    CBasePtr<Quillmark::IUIServicesCallback> m_callback;
};

} // namespace Engine
