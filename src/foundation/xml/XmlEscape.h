#pragma once

#include <string>
#include <string_view>

// Appends text, as UTF-8, so that any parser reads it back from an element or an attribute. Tabs and line
// breaks are written by number; the characters that XML forbids become blanks.
void AppendEscaped(std::string& xml, std::wstring_view text);
