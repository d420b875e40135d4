#pragma once

#include "services/IBase.h"
#include "services/ServiceID.h"
#include "services/Status.h"

namespace OVServices {

// Lets the application offer the engine services of its own.
class IRegisterService : public Orvane::IBase {
public:
    using Factory = CBasePtr<IBase> (*)();

    virtual Status Register(ServiceID id, CBasePtr<IBase> service) = 0;
    virtual Status RegisterFactory(ServiceID id, Factory factory) = 0;
};

} // namespace OVServices
