#pragma once

#include "foundation/text/CStyledString.h"
#include "foundation/xml/CXmlReader.h"

#include <functional>

namespace WT {

using Orvane::XmlAttributeList;

// What to do with the content of one element, in a single pass with no tree. Each part may be left unset,
// so a default one skips an element with all that it holds.
struct CXMLPersist {
    // Answers with the handler of the child.
    std::function<CXMLPersist(std::string_view name, const XmlAttributeList& attributes)> OnStartElem = {};
    std::function<void(std::string_view text)> OnCharData = {};
    std::function<void()> OnEnd = {};
};

using ElementReader = std::function<CXMLPersist(const XmlAttributeList& attributes)>;

// Hands the children of that name to `read`, and skips the others.
CXMLPersist ReadChildren(std::string_view name, ElementReader read);

// Reads a document, if its element has that name. False when the text is malformed; what came before the
// error has been read.
bool LoadObject(std::string_view xml, std::string_view documentElement, ElementReader read);
bool LoadObject(std::string_view xml, std::string_view documentElement, CXMLPersist content);
// The same, with the document element left to the handler.
bool LoadDocument(std::string_view xml, CXMLPersist document);

// The decimal number with which a text begins, else 0.
int LeadingNumber(std::string_view text);

// These replace the value, which has to outlive the reading.
CXMLPersist ReadValue(std::string& value);
CXMLPersist ReadValue(std::wstring& value);
CXMLPersist ReadValue(CStyledString& value);
CXMLPersist ReadValue(int& value);
CXMLPersist ReadValue(bool& value);
CXMLPersist ReadNumber(std::function<void(int)> take);

// Writes the element that has just started, with all that it holds, into `xml`; for an element from a server,
// without the control characters of its texts, but for the tab and the line breaks.
CXMLPersist CaptureElement(std::wstring& xml, std::string_view name, const XmlAttributeList& attributes,
                           bool fromServer = false);

} // namespace WT
