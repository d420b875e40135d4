#pragma once

#include "platform/events/Event.h"

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform {

// What travels over a link: a 32-bit length, then an event or a reply. Numbers are little-endian.
struct EventFrame {
    static constexpr std::size_t kHeaderSize = 4;
    static constexpr std::size_t kMaxSize = 1u << 30;
    // What a program that listens takes from one that called it: the largest request is a list of record ids
    // or the records that a document carries, some tens of megabytes; answers may be larger.
    static constexpr std::size_t kLargestRequest = 64u << 20;
    static constexpr std::size_t kMaxValues = 1u << 23;
    // A request carries its records and ids as archives of bytes, a few values to a call, or lists of some
    // thousands of paths and texts; each value takes some tens of bytes in memory however short it came.
    static constexpr std::size_t kRequestValues = 1u << 20;
    static constexpr int kMaxDepth = 32;

    std::uint32_t serial = 0; // Pairs a reply with its call; 0 on an event that wants none.
    std::variant<Event, EventReply> content;

    // A text at least this long is written from where it lies, not copied into the frame's bytes.
    static constexpr std::size_t kLargeText = 1u << 20;
    // Bytes of the frame's own, or a text that lies in the frame.
    using Piece = std::variant<std::string, std::string_view>;

    // With its header; nothing when it is beyond the limits.
    std::optional<std::string> encode() const;
    // The same bytes in the order that they travel; the frame must outlive them.
    std::optional<std::vector<Piece>> encodeInPieces() const;
    // The length that a header announces.
    static std::size_t bodySize(std::string_view header);
    // Nothing when the body is malformed or beyond the limits.
    static std::optional<EventFrame> decode(std::string_view body, std::size_t maxValues = kMaxValues);
};

} // namespace Platform
