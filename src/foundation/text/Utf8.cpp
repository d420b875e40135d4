#include "foundation/text/Utf8.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace Common {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character at `position`, which moves past it; negative for an invalid sequence.
UChar32 nextCharacter(std::string_view text, std::size_t& position)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    UChar32 character = 0;
    U8_NEXT(bytes, position, text.size(), character);
    return character;
}

// Past the ASCII that starts at `position`, eight bytes at a time: most text is mostly ASCII.
void skipAscii(std::string_view text, std::size_t& position)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    for (std::uint64_t word = 0; position + sizeof word <= text.size(); position += sizeof word) {
        std::memcpy(&word, text.data() + position, sizeof word);
        if (word & kHighBits)
            break;
    }
    while (position < text.size() && static_cast<unsigned char>(text[position]) < 0x80)
        ++position;
}

} // namespace

std::string ToUTF8(std::wstring_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char32_t character : text) {
        if (character < 0x80) {
            result += static_cast<char>(character);
            continue;
        }
        if (character > 0x10FFFF || U_IS_SURROGATE(character))
            character = kReplacement;
        char bytes[U8_MAX_LENGTH];
        std::size_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, character);
        result.append(bytes, length);
    }
    return result;
}

std::wstring UTF8ToWide(std::string_view text)
{
    std::wstring result(text.size(), L'\0');
    std::size_t length = 0;
    for (std::size_t position = 0; position < text.size();) {
        const UChar32 character = nextCharacter(text, position);
        result[length++] = character < 0 ? kReplacement : character;
    }
    result.resize(length);
    return result;
}

std::string_view StartOfUTF8(std::string_view text, std::size_t size)
{
    if (size >= text.size())
        return text;
    while (size > 0 && U8_IS_TRAIL(text[size]))
        --size;
    return text.substr(0, size);
}

bool IsValidUTF8(std::string_view text)
{
    for (std::size_t position = 0; position < text.size();) {
        skipAscii(text, position);
        if (position < text.size() && nextCharacter(text, position) < 0)
            return false;
    }
    return true;
}

} // namespace Common
