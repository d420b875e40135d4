#pragma once

#include "foundation/text/CStyledString.h"
#include "services/StyledText.h"

// Styled text as it crosses the engine boundary, and back.
OVServices::StyledText ToServiceText(const CStyledString& text);
CStyledString FromServiceText(const OVServices::StyledText& text);
