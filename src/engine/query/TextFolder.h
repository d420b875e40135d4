#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace Engine {

// Orvane::FoldText for UTF-8, fast enough to pass a whole library through. For one thread at a time.
class TextFolder {
public:
    // Valid until the next call.
    std::string_view fold(std::string_view text);

private:
    const std::string& foldedCharacter(std::string_view sequence);

    std::string m_buffer;
    std::unordered_map<std::uint32_t, std::string> m_characters;
};

} // namespace Engine
