#pragma once

#include <string_view>

// An address is a string key, so that a translation can lead elsewhere.
inline constexpr std::string_view kProductPage = "https://www.quillmark.invalid/";

void OpenWebPage(std::string_view address);
