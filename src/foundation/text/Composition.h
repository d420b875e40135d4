#pragma once

#include <string>
#include <string_view>

// Texts that are canonically equivalent, as "ü" and "u" followed by a combining diaeresis (which macOS writes
// into the files it exports), compose alike: for comparing them as the same text, not for storing them.
namespace Common {

std::wstring Composed(std::wstring_view text);
// Of UTF-8, which it answers in the argument when that is composed already, as nearly all text is.
std::string_view Composed(std::string_view utf8, std::string& buffer);

} // namespace Common
