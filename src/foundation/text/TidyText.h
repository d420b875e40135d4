#pragma once

#include "foundation/text/CStyledString.h"

// Cleaning text that comes from elsewhere: a PDF, the clipboard.

// Joins words hyphenated across lines, makes each stretch of white space one space, and trims.
std::wstring stringByTidyingSpace(std::wstring_view text);
// Without private-use characters and surrogates, which stand for glyphs that have no known meaning.
std::wstring stringByRemovingUnmapped(std::wstring text);
// Without control characters, which a server's entities can carry: the tab and the line breaks stay, but in
// text that is one line, as a name, where they become blanks.
std::wstring stringByRemovingControls(std::wstring text, bool oneLine = false);
// Ends every line in CR alone.
void changeNtoR(CStyledString& text);
