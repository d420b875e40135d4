/*
 * Loads the engine bundle, takes its request object and makes it available through the accessors,
 * then registers the program's services and starts the engine. The order matters: registration
 * goes through the accessors, so the request must be set first, and Init comes last so that the
 * engine finds the services.
 */
#include "gateway/EngineBinding.h"

#include "foundation/failure/StatusError.h"
#include "foundation/files/CDLL.h"
#include "gateway/Accessors.h"
#include "gateway/ParsePdfTask.h"
#include "platform/Folders.h"
#include "services/EngineEntry.h"
#include "services/IRegisterService.h"

#include <QScopeGuard>

using namespace OVServices;

CPath EngineBundlePath()
{
    return CPath(Platform::Folders::modules()) / L"QMCore.bundle";
}

bool BindEngine(const CPath& bundle, const std::function<void()>& registerServices)
{
    if (GetRequest())
        return true;
    CDLL engine(bundle);
    if (!engine.load()) {
        qWarning("%s", engine.error().c_str());
        return false;
    }
    const auto getRequest = engine.get_function<std::remove_pointer_t<GetRequestFunction>>("GetRequest");
    IRequest* request = getRequest ? getRequest() : nullptr;
    if (!request) {
        qWarning("%s offers no services", bundle.utf8().c_str());
        return false;
    }

    SetRequest(request);
    // Resets the request on a failed Init and also when a registration throws, so that a later
    // call tries again.
    auto unbind = qScopeGuard([] { SetRequest(nullptr); });
    if (registerServices)
        registerServices();
    FailOnError(GetRegisterService()->RegisterFactory(ServiceID::ParsePdfTask,
                                                      Quillmark::IParsePDFTaskImp::CreateInstance));
    const auto init = engine.get_function<std::remove_pointer_t<InitFunction>>("Init");
    // A bundle without Init counts as started.
    if (const Status status = init ? init() : Status::Ok; status != Status::Ok) {
        qWarning("The engine did not start: %d", static_cast<int>(status));
        return false;
    }
    unbind.dismiss();
    return true;
}
