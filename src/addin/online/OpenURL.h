#pragma once

#include <string_view>

// Opens a web page in the user's browser. The address is made whole (characters that an address can't hold
// are encoded, what is encoded already stays); anything but an http or https address is not opened. False
// when nothing was opened; when the desktop can't open it, the user is told.
bool OpenURL(std::wstring_view address);
