#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Engine {

// Orvane::FoldText for UTF-8, fast enough to pass a whole library through. For one thread at a time.
class TextFolder {
public:
    // Valid until the next call.
    std::string_view fold(std::string_view text);
    // The folded form of one character beyond ASCII, its whole UTF-8 sequence. Valid until the next call.
    const std::string& foldedCharacter(std::string_view sequence);

private:
    struct Recent {
        std::uint32_t key = 0; // None is 0, which no sequence beyond ASCII is.
        std::string folded;
    };

    std::string m_buffer;
    std::unordered_map<std::uint32_t, std::string> m_characters;
    // Those met last, by the low bits of their last byte: the table's look-up took a search of every field
    // 3% of its time, where its texts were all but a few characters ASCII.
    std::array<Recent, 64> m_recent{};
};

} // namespace Engine
