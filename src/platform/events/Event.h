#pragma once

#include "platform/events/EventValue.h"

namespace Platform {

// A request from one of the suite's programs to another.
struct Event {
    FourCC eventClass = 0;
    FourCC id = 0;
    EventValue parameters;
};

enum class EventError : std::uint8_t {
    None,
    NotHandled, // The peer has no handler for the class and id.
    Failed,     // The handler failed; the message says why.
    Disconnected,
    TimedOut,
    TooLarge,
    Cancelled, // The caller gave up before the answer came.
};

struct EventReply {
    EventValue value;
    EventError error = EventError::None;
    std::string message;

    static EventReply failure(std::string message) { return {{}, EventError::Failed, std::move(message)}; }
    bool ok() const { return error == EventError::None; }
};

} // namespace Platform
