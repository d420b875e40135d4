#pragma once

#include "foundation/text/CStyledString.h"

// Ends every line in CR alone: for text that comes from elsewhere, such as the clipboard.
void changeNtoR(CStyledString& text);
