// The two functions by which the application reaches the engine, and the list of the engine's parts.

#include "engine/automation/RegisterAutomation.h"
#include "engine/core/Guard.h"
#include "engine/core/Registry.h"
#include "engine/format/RegisterFormat.h"
#include "engine/import/RegisterImport.h"
#include "engine/pdf/RegisterPdf.h"
#include "engine/remote/RegisterRemote.h"
#include "engine/scan/RegisterScan.h"
#include "engine/store/RegisterStore.h"
#include "engine/sync/RegisterSync.h"
#include "engine/terms/RegisterTerms.h"
#include "engine/types/RegisterTypes.h"
#include "services/EngineEntry.h"

namespace {

// Each part offers its services here. None asks for another's while doing so, so the order is free.
void registerParts(Engine::Registry& registry)
{
    Engine::RegisterCore(registry);
    Engine::RegisterAutomation(registry);
    Engine::RegisterStore(registry);
    Engine::RegisterSync(registry);
    Engine::RegisterTypes(registry);
    Engine::RegisterTerms(registry);
    Engine::RegisterPdf(registry);
    Engine::RegisterImport(registry);
    Engine::RegisterRemote(registry);
    Engine::RegisterFormat(registry);
    Engine::RegisterScan(registry);
}

} // namespace

extern "C" OVServices::IRequest* GetRequest()
{
    Engine::Registry& registry = Engine::Registry::instance();
    static const Status status = Engine::Guard([&] { registerParts(registry); });
    return status == Status::Ok ? &registry : nullptr;
}

extern "C" Status Init()
{
    return Engine::Guard([] { Engine::Registry::instance().start(); });
}

static_assert(std::is_same_v<decltype(&GetRequest), OVServices::GetRequestFunction>);
static_assert(std::is_same_v<decltype(&Init), OVServices::InitFunction>);
