#pragma once

#include "writer/docx/XmlTree.h"
#include "writer/model/Document.h"

namespace Writer {

Settings ReadSettings(const XmlElement& root);
Word::ProtectionType ReadProtection(const XmlElement& root);
// The part with these settings in place of those that it has.
std::string WriteSettings(const XmlTree& original, const Settings& settings);

} // namespace Writer
