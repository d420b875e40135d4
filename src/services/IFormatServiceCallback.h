#pragma once

#include "services/IBase.h"

#include <cstdint>
#include <string_view>

namespace OVServices {

// Receives formatted text, piece by piece, each piece in one style.
class IFormatServiceCallback : public Orvane::IBase {
public:
    struct TextAttributes {
        std::string_view fontName; // Empty for the default font.
        std::uint16_t face = 0;    // The Face bits of styled text.
        int size = 0;              // In points; 0 for the default size.
        std::uint8_t characterSet = 0;
    };

    // A paragraph that begins with it has a hanging indent.
    static constexpr char kHangingIndentMark = '\v';

    virtual void OnBeginRecord() = 0;
    // A CR comes only at the end of a piece.
    virtual void OnFormatText(std::string_view text, const TextAttributes& attributes) = 0;
    virtual void OnEndRecord() = 0;
};

} // namespace OVServices
