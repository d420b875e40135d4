#pragma once

#include "platform/events/EventConnection.h"
#include "services/IProgress.h"

#include <functional>

namespace Automation {

// Shows a wait for the word processor's answer in the progress that `make` gives, from the wait's first
// check: the progress's Cancel gives up the wait. The progress ends with the object.
class WordProcessorWait {
public:
    explicit WordProcessorWait(std::function<CBasePtr<OVServices::IProgress>()> make);
    ~WordProcessorWait();
    WordProcessorWait(const WordProcessorWait&) = delete;
    WordProcessorWait& operator=(const WordProcessorWait&) = delete;

    // For EventConnection::call, as long as the object lives.
    Platform::EventConnection::KeepWaiting check();

private:
    std::function<CBasePtr<OVServices::IProgress>()> m_make;
    CBasePtr<OVServices::IProgress> m_progress;
};

} // namespace Automation
