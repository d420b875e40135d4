#pragma once

#include "foundation/xml/CElement.h"

namespace Orvane {

// How CXMLTree stores an element or, when there is no name, a run of text. Others use CElement.
struct XmlNode {
    std::wstring name;
    std::wstring text;
    CAttributes attributes;
    const XmlNode* parent = nullptr;
    std::vector<XmlNode*> children;

    bool isText() const { return name.empty(); }
    bool isElement(std::wstring_view wanted) const { return !isText() && (wanted.empty() || name == wanted); }
};

} // namespace Orvane
