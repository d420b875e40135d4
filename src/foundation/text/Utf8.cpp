#include "foundation/text/Utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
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

// Copies the ASCII that starts `text` to `out`, eight characters at a time, and says how many it copied.
std::size_t copyAscii(std::wstring_view text, char* out)
{
    std::size_t count = 0;
    for (; count + 8 <= text.size(); count += 8) {
        std::uint32_t bits = 0;
        for (std::size_t index = 0; index < 8; ++index)
            bits |= static_cast<std::uint32_t>(text[count + index]);
        if (bits >= 0x80)
            break;
        for (std::size_t index = 0; index < 8; ++index)
            out[count + index] = static_cast<char>(text[count + index]);
    }
    for (; count < text.size() && static_cast<std::uint32_t>(text[count]) < 0x80; ++count)
        out[count] = static_cast<char>(text[count]);
    return count;
}

} // namespace

std::string ToUTF8(std::wstring_view text)
{
    // A byte for each character, and more only for those that take more.
    std::string result(text.size(), '\0');
    std::size_t length = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t ascii = copyAscii(text.substr(position), result.data() + length);
        position += ascii;
        length += ascii;
        if (position == text.size())
            break;
        auto character = static_cast<char32_t>(text[position++]);
        if (character > 0x10FFFF || U_IS_SURROGATE(character))
            character = kReplacement;
        // Room for its bytes and for a byte of each character after it.
        const std::size_t needed = length + U8_MAX_LENGTH + (text.size() - position);
        if (result.size() < needed)
            result.resize(std::max(needed, 2 * result.size()));
        U8_APPEND_UNSAFE(result.data(), length, character);
    }
    result.resize(length);
    return result;
}

std::wstring UTF8ToWide(std::string_view text)
{
    std::wstring result(text.size(), L'\0');
    std::size_t length = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t ascii = position;
        skipAscii(text, position);
        std::copy(text.begin() + ascii, text.begin() + position, result.begin() + length);
        length += position - ascii;
        if (position < text.size()) {
            const UChar32 character = nextCharacter(text, position);
            result[length++] = character < 0 ? kReplacement : character;
        }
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
