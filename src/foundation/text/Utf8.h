#pragma once

#include <string>
#include <string_view>

// Text is wide, one code point to an element, inside the system, and UTF-8 in files and across the
// engine boundary. What is no valid character becomes U+FFFD in either direction.
namespace Common {

std::string ToUTF8(std::wstring_view text);
std::wstring UTF8ToWide(std::string_view text);
bool IsValidUTF8(std::string_view text);
// The longest start of `text` of at most `size` bytes that cuts no character in two.
std::string_view StartOfUTF8(std::string_view text, std::size_t size);

} // namespace Common
