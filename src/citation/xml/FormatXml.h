#pragma once

#include "citation/FormatResult.h"
#include "citation/FormatSpec.h"

// What the online library formats: a request of the document's citations, and the formatted citations and
// reference list that come back. Both are UTF-8 XML without a declaration.
namespace WT {

// Notes are not sent; each other citation goes with its record.
std::string StoreXML(const FormatSpec& spec);
// Adds to the result what the text holds. False for a malformed text, of which what came before the error
// has been read.
bool LoadXML(std::string_view xml, FormatResult& result);

// The font numbers of the response's styles; empty for one that has no name here.
struct NumberedFont {
    int number;
    const wchar_t* name;
    std::uint8_t characterSet;
};
const NumberedFont* FontOfNumber(int number);
int NumberOfFont(std::wstring_view name);

} // namespace WT
