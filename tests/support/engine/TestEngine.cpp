#include "support/engine/TestEngine.h"

#include "gateway/Accessors.h"
#include "gateway/EngineBinding.h"
#include "services/IIdleService.h"

#include <stdexcept>

void BindTestEngine()
{
    if (!BindEngine(EngineBundlePath()))
        throw std::runtime_error("The engine can't be loaded");
}

void FinishEngineIdleWork()
{
    while (GetIdleService()->OnIdle()) {
    }
}
