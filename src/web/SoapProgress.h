#pragma once

#include "services/IProgress.h"

#include <string>

// What a web-service call in progress shows, and whether the user has cancelled it. The calls made while
// one lives share it, and with it the progress of whoever made it first.
class ISoapProgress : public Orvane::IBase {
public:
    static CBasePtr<ISoapProgress> CreateInstance(OVServices::IProgress* progress);

    // The text of the call id, or the last one shown.
    virtual void SetStatusMessage(int callId) = 0;
    // False when the user has cancelled.
    virtual bool HandleEvents() = 0;
    virtual std::string StatusMessage() const = 0;
};
