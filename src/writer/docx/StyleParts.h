#pragma once

#include "writer/docx/FormatMarkup.h"
#include "writer/model/StyleSheet.h"

// The parts of a file that its style sheet comes from.
namespace Writer {

void ReadThemeFonts(const XmlElement& theme, FormatMarkup& formats);
void ReadStyles(const XmlElement& root, const FormatMarkup& formats, StyleSheet& styles);
void ReadLists(const XmlElement& root, const FormatMarkup& formats, StyleSheet& styles);

// The part with the styles that have been changed or added since it was read.
std::string WriteStyles(const XmlTree& original, const FormatMarkup& formats, const StyleSheet& styles);

} // namespace Writer
