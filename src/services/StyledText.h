#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OVServices {

// A field's text with its character styles, as it crosses the engine boundary.
struct StyledText {
    struct Run {
        int length = 0; // In code points.
        std::uint16_t face = 0;
        std::uint16_t size = 0;
        std::uint8_t characterSet = 0;
        std::string font; // Empty for the default font.
    };

    std::string text;      // UTF-8.
    std::vector<Run> runs; // Cover the text; none for plain text.
};

} // namespace OVServices
