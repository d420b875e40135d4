#pragma once

#include <cstdint>
#include <string_view>

namespace Orvane::CP {

// The kind of a file as a four-character code such as 'PDF ', which follows from its extension.
class CFileType {
public:
    static constexpr std::uint32_t kUnknown = 0x3F3F3F3F; // Four question marks.

    explicit CFileType(std::uint32_t code = kUnknown) : m_code(code) {}
    // In either case, with or without its dot.
    explicit CFileType(std::string_view extension);

    std::uint32_t get_type() const { return m_code; }
    bool is_unknown_type() const { return m_code == kUnknown; }
    bool operator==(const CFileType&) const = default;

    // An extension keeps the first code that it was given. Call it before other threads look types up.
    static void register_type(std::uint32_t code, std::string_view extension);

private:
    std::uint32_t m_code;
};

} // namespace Orvane::CP

using Orvane::CP::CFileType;
