#pragma once

#include <string>
#include <string_view>

namespace QMWebSync {

// Appends the text of a value as the runtime writes a wide text in an element, byte for byte, up to its first
// null character.
void AppendValueText(std::string& bytes, std::wstring_view text);

} // namespace QMWebSync
