#include "support/engine/TestEngine.h"

#include "gateway/Accessors.h"
#include "gateway/EngineBinding.h"
#include "services/IIdleService.h"

#include <QThreadPool>

#include <stdexcept>

void BindTestEngine()
{
    if (!BindEngine(EngineBundlePath()))
        throw std::runtime_error("The engine can't be loaded");
}

void FinishEngineIdleWork()
{
    // With nothing to do but wait for a worker, the engine answers that it has no work.
    const auto idle = GetIdleService();
    for (bool more = true; more;) {
        while (idle->OnIdle())
            continue;
        QThreadPool::globalInstance()->waitForDone();
        more = idle->OnIdle();
    }
}
