#pragma once

#include <array>
#include <cstdint>

namespace Quillmark {

// A keyboard shortcut of the add-in.
struct HotKey {
    std::uint16_t character = 0;
    std::uint16_t modifiers = 0; // As in the word processor's key codes.
    std::int32_t keyValue = 0;   // The virtual key code times 256.
    std::int32_t extra = 0;

    bool empty() const { return character == 0 && modifiers == 0; }
    bool operator==(const HotKey&) const = default;
};

} // namespace Quillmark

namespace WT {

// The shortcuts that the desktop application shows in its own menus.
using HotKeys = std::array<Quillmark::HotKey, 5>;

} // namespace WT
