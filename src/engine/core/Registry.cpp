/*
 * Keeps a factory for each service number and runs it when the service is asked for, so a shared
 * object and one made on demand take the same path. Services registered through RegisterService
 * land in the same maps that the engine's own lookups read. Work left with onStart waits until
 * start() runs it.
 */
#include "engine/core/Registry.h"

#include "engine/core/Guard.h"
#include "engine/core/IdleService.h"
#include "engine/core/Progress.h"
#include "engine/core/UserInterface.h"
#include "services/IRegisterService.h"

using namespace OVServices;

namespace Engine {

namespace {

// An unregistered id gives null, and null is also the fallback handed to GuardOr for the factory's
// run.
template <class Id>
CBasePtr<Orvane::IBase> lookUp(const std::map<Id, Registry::Factory>& factories, Id id)
{
    const auto found = factories.find(id);
    return found == factories.end() ? nullptr : GuardOr(CBasePtr<Orvane::IBase>(), found->second);
}

class RegisterService final : public CBaseObject<IRegisterService> {
public:
    Status Register(ServiceID id, CBasePtr<IBase> service) override
    {
        return Guard([&] { Registry::instance().add(id, std::move(service)); });
    }

    Status RegisterFactory(ServiceID id, Factory factory) override
    {
        return Guard([&] {
            // A null factory is refused at registration; stored, it would fail only when somebody
            // asked for the service.
            Require(factory != nullptr, Status::NullParameter);
            Registry::instance().addFactory(id, factory);
        });
    }
};

} // namespace

Registry& Registry::instance()
{
    static Registry* const registry = new Registry;
    return *registry;
}

void Registry::add(CoreServiceID id, CBasePtr<IBase> service)
{
    addFactory(id, [service] { return service; });
}

void Registry::add(ServiceID id, CBasePtr<IBase> service)
{
    addFactory(id, [service] { return service; });
}

void Registry::addFactory(CoreServiceID id, Factory factory)
{
    m_coreServices[id] = std::move(factory);
}

void Registry::addFactory(ServiceID id, Factory factory)
{
    m_services[id] = std::move(factory);
}

void Registry::onStart(std::function<void()> step)
{
    m_startSteps.push_back(std::move(step));
}

void Registry::start()
{
    // The list is emptied before the first step runs, so a step that calls onStart adds to a fresh
    // list and not to the one being walked.
    for (const auto& step : std::exchange(m_startSteps, {}))
        step();
}

CBasePtr<Orvane::IBase> Registry::GetCoreService(CoreServiceID id)
{
    return lookUp(m_coreServices, id);
}

CBasePtr<Orvane::IBase> Registry::GetService(ServiceID id)
{
    return lookUp(m_services, id);
}

void RegisterCore(Registry& registry)
{
    registry.add(ServiceID::Registry, CreateInstance<RegisterService>());
    registry.add(ServiceID::Idle, &IdleService::instance());
    registry.add(ServiceID::UIServiceExtension, &UserInterface::instance());
    // A factory, because the callback can be set or cleared later; add() would keep handing out
    // the one of this moment.
    registry.addFactory(CoreServiceID::UserInterface, [] { return UserInterface::instance().callback(); });
    registry.addFactory(CoreServiceID::Progress, CreateProgress);
}

} // namespace Engine
