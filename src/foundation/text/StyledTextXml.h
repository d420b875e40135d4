#pragma once

#include "foundation/text/CStyledString.h"

#include <string_view>

namespace Common {
class CXmlWriter;
}

// Styled text as the content of an XML element: a run that is not plain stands in
// <style face="bold italic" font="Symbol" charset="2" size="14">.

void WriteStyledTextXml(Common::CXmlWriter& xml, const CStyledString& text);
// Adds what one attribute of a <style> element says to the style inherited from around it.
void ApplyStyleAttribute(TextStyle& style, std::string_view name, std::string_view value);
