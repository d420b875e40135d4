#pragma once

#include <string_view>

// An address is a string key, so that a translation can lead elsewhere.
inline constexpr std::string_view kProductPage = "https://www.quillmark.invalid/";

void OpenWebPage(std::string_view address);
// Whether the page has a real address; a link to it is shown only then.
bool HasWebPage(std::string_view address);
