#pragma once

#include "services/IBase.h"
#include "services/ServiceID.h"

namespace OVServices {

// The one way into the engine; the bundle's `GetRequest` answers it. gateway/Accessors.h hides the numbers.
//
// Across this boundary text is UTF-8, lines in a field end in CR, results come back through the last
// parameters, and what can fail answers a Status. Everything is called on the main thread.
class IRequest : public Orvane::IBase {
public:
    // Null when there is no such service.
    virtual CBasePtr<IBase> GetCoreService(CoreServiceID id) = 0;
    virtual CBasePtr<IBase> GetService(ServiceID id) = 0;
};

} // namespace OVServices
