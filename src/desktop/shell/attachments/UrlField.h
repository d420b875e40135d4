#pragma once

#include "foundation/text/CStyledString.h"

#include <string>

// Adds an address to a URL field, which holds one to a line, after a carriage return where the field has text
// that doesn't end in one. With `skipIfPresent`, an address that is already a whole line of the field is left
// as it is. False when nothing changed, as for an empty address.
bool UpdateUrlField(CStyledString& text, const std::wstring& url, bool skipIfPresent);
