/*
 * Binds the engine, gives it the application's callback and preferences service, and then lends it
 * idle time while the link lives. The constructor is private, so a link comes only from Open,
 * after the binding has succeeded. A binding that fails and a service that is refused both end in
 * the same message and a null result.
 */
#include "desktop/app/engine/EngineLink.h"

#include "desktop/app/engine/IPrefsServiceImp.h"
#include "desktop/app/engine/IUIServicesCallbackImp.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/EngineBinding.h"
#include "services/IIdleService.h"
#include "services/IRegisterService.h"
#include "services/IUIServiceExtension.h"

namespace {

void registerServices()
{
    GetUIServiceExtension()->SetCallback(CreateInstance<Quillmark::IUIServicesCallbackImp>());
    ThrowOnError(GetRegisterService()->Register(OVServices::ServiceID::Preferences,
                                                CreateInstance<Quillmark::IPrefsServiceImp>()));
}

} // namespace

std::unique_ptr<EngineLink> EngineLink::Open(const CPath& bundle)
{
    try {
        // The destructor of an earlier link has taken the callback away, so it has to be set anew.
        if (GetRequest()) // An earlier launch in this process has bound it.
            registerServices();
        if (BindEngine(bundle, registerServices))
            return std::unique_ptr<EngineLink>(new EngineLink);
    } catch (const StatusError& error) {
        qWarning("The engine refused our services: %s", error.what());
    }
    PresentError(wLocalString("Unable to load: %@", bundle.wide()));
    return nullptr;
}

EngineLink::EngineLink()
{
    // The callback holds this link, which is why the destructor must clear it.
    GetIdleService()->SetWakeCallback([this] { StartIdling(); });
    // Started once without waiting for a wake, for work that the engine may already have.
    StartIdling();
}

EngineLink::~EngineLink()
{
    GetIdleService()->SetWakeCallback(nullptr);
    GetUIServiceExtension()->SetCallback(nullptr);
}

bool EngineLink::OnIdleTask()
{
    // It must stop before OnIdle and not after it: a wake that arrives during the call starts the
    // idling again, and a later stop would undo that.
    StopIdling(); // The engine says when it has work again.
    if (GetIdleService()->OnIdle())
        StartIdling();
    return false;
}
