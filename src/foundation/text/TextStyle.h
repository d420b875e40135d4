#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The bits of TextStyle::face. Others are carried along unchanged.
namespace Face {
inline constexpr std::uint16_t Plain = 0;
inline constexpr std::uint16_t Bold = 0x01;
inline constexpr std::uint16_t Italic = 0x02;
inline constexpr std::uint16_t Underline = 0x04;
inline constexpr std::uint16_t SmallCaps = 0x08;
inline constexpr std::uint16_t Superscript = 0x20;
inline constexpr std::uint16_t Subscript = 0x40;
} // namespace Face

// A font's name, held once for the process: copying and comparing cost what a pointer does.
// Empty means the default font.
class FontName {
public:
    static constexpr std::size_t kMaxLength = 63;

    FontName() = default;
    explicit FontName(std::wstring_view name);

    bool empty() const { return m_name == nullptr; }
    std::wstring_view text() const { return m_name ? std::wstring_view(*m_name) : std::wstring_view(); }
    bool operator==(const FontName&) const = default;

private:
    const std::wstring* m_name = nullptr;
};

struct TextStyle {
    std::uint16_t face = Face::Plain;
    std::uint16_t size = 0;        // In points; 0 for the default size.
    std::uint8_t characterSet = 0; // As in RTF's \fcharset.
    FontName font;

    bool operator==(const TextStyle&) const = default;
};
