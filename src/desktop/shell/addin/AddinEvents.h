#pragma once

#include "platform/events/ProgramEvents.h"

#include <memory>

namespace Platform {
class EventConnection;
}

using Platform::AddinEvent;

// Null when the word processor isn't running.
std::shared_ptr<Platform::EventConnection> WordProcessorLink();

// Never waits, and looks for the word processor only when it may have come, so commands can ask it for their
// state at every keystroke. A word processor is asked once, in the background, whether it has the add-in;
// until it has said no, it is taken to.
bool IsINKWRunning();

// Waits for no answer, and does nothing when the word processor isn't running.
void SendAE2Addin(AddinEvent event);
