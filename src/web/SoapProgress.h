#pragma once

#include "services/IProgress.h"

#include <functional>
#include <string>

// What a web-service call in progress shows, and whether the user has cancelled it. The calls made while
// one lives share it, and with it the progress of whoever made it first.
class ISoapProgress : public Orvane::IBase {
public:
    static CBasePtr<ISoapProgress> CreateInstance(OVServices::IProgress* progress);

    // A program whose calls show on a meter of its own, as the add-in, installs how to make the progress of
    // one operation, which shows while it lives (Web::SoapCall::Reporting). On the main thread.
    using Maker = std::function<CBasePtr<ISoapProgress>()>;
    static void SetMaker(Maker maker);
    // Null where no maker is installed.
    static CBasePtr<ISoapProgress> MakeForOperation();

    // The text of the call id, or the last one shown.
    virtual void SetStatusMessage(int callId) = 0;
    // False when the user has cancelled.
    virtual bool HandleEvents() = 0;
    virtual std::string StatusMessage() const = 0;
};
