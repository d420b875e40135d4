#pragma once

#include "services/IBase.h"

#include <string_view>

namespace OVServices {

// Reports a long operation. A false answer means that the user has cancelled.
class IProgress : public Orvane::IBase {
public:
    // Equal bounds ask for an indeterminate bar.
    virtual void BeginProgress(int minimum, int maximum, std::string_view prompt) = 0;
    virtual void BeginProgressNoCancel(int minimum, int maximum, std::string_view prompt) = 0;
    virtual void EndProgress() = 0;
    virtual bool IncrementProgress() = 0;
    virtual bool UpdateProgress(int value) = 0;
    virtual bool CheckProgress() = 0;
    virtual bool IsIndeterminate() const = 0;
};

} // namespace OVServices
