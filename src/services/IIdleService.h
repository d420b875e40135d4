#pragma once

#include "services/IBase.h"

#include <functional>

namespace OVServices {

// Gives the engine time for its own housekeeping, such as checkpoints and the text of new PDFs.
class IIdleService : public Orvane::IBase {
public:
    // Works for a short slice; true while more remains.
    virtual bool OnIdle() = 0;
    // The engine calls `wake` when work turns up after OnIdle has answered false.
    virtual void SetWakeCallback(std::function<void()> wake) = 0;
};

} // namespace OVServices
