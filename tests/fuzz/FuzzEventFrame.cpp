/*
 * Decodes arbitrary bytes as a frame, and a frame that is accepted must encode, state its own
 * length correctly and decode to one that encodes the same.
 */
#include "fuzz/FuzzTargets.h"
#include "platform/events/EventFrame.h"

namespace Fuzz {

void EventFrame(std::string_view bytes)
{
    using Platform::EventFrame;
    const auto frame = EventFrame::decode(bytes);
    if (!frame)
        return;
    const auto encoded = frame->encode();
    Check(encoded.has_value(), "a frame that was read can't be sent");
    Check(EventFrame::bodySize(*encoded) == encoded->size() - EventFrame::kHeaderSize,
          "a frame's length is wrong");
    // decode takes the body alone, so the header that encode puts in front is cut off.
    const auto again = EventFrame::decode(std::string_view(*encoded).substr(EventFrame::kHeaderSize));
    Check(again.has_value() && again->encode() == encoded, "a frame reads back otherwise");
}

} // namespace Fuzz
