#pragma once

#include "services/IRequest.h"

#include <functional>
#include <map>
#include <vector>

namespace Engine {

// The engine's services by number: the object that `GetRequest` answers. Each part of the engine has a
// function `RegisterX(Registry&)`, which Module.cpp calls.
class Registry final : public CBaseObject<OVServices::IRequest> {
public:
    using Factory = std::function<CBasePtr<IBase>()>;

    // It is never destroyed: services may be held until the process ends.
    static Registry& instance();

    // One object for all who ask. A later registration replaces an earlier one.
    void add(OVServices::CoreServiceID id, CBasePtr<IBase> service);
    void add(OVServices::ServiceID id, CBasePtr<IBase> service);
    // Asked on each request.
    void addFactory(OVServices::CoreServiceID id, Factory factory);
    void addFactory(OVServices::ServiceID id, Factory factory);

    // Work for `Init`, when the application's own services are there. It runs once.
    void onStart(std::function<void()> step);
    void start();

    CBasePtr<IBase> GetCoreService(OVServices::CoreServiceID id) override;
    CBasePtr<IBase> GetService(OVServices::ServiceID id) override;

private:
    Registry() { AddRef(); }

    std::map<OVServices::CoreServiceID, Factory> m_coreServices;
    std::map<OVServices::ServiceID, Factory> m_services;
    std::vector<std::function<void()>> m_startSteps;
};

// Another part's service, or the application's; null when nobody offers it.
template <class Interface>
CBasePtr<Interface> Service(OVServices::CoreServiceID id)
{
    return static_cast<Interface*>(Registry::instance().GetCoreService(id).get());
}

template <class Interface>
CBasePtr<Interface> Service(OVServices::ServiceID id)
{
    return static_cast<Interface*>(Registry::instance().GetService(id).get());
}

// The registry's own service, idle time, progress and the link to the user interface.
void RegisterCore(Registry& registry);

} // namespace Engine
