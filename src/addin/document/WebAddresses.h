#pragma once

#include <string_view>
#include <vector>

// The web and mail addresses in running text, in order and without the punctuation that follows them.
std::vector<std::wstring_view> FindWebAddresses(std::wstring_view text);
