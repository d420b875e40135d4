#pragma once

#include "services/IRequest.h"
#include "services/Status.h"

namespace OVServices {

// The bundle's "GetRequest". The object lives as long as the process; null when the engine can't work.
using GetRequestFunction = IRequest* (*)();
// The bundle's "Init", called once the application has registered its own services.
using InitFunction = Status (*)();

} // namespace OVServices
