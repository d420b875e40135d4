#pragma once

#include "foundation/xml/CElement.h"

namespace Engine::XmlRecords {

// Without its prefix.
std::wstring_view LocalName(const Orvane::CElement& element);
// At any depth, whatever their prefix.
Orvane::CElementCollection Find(const Orvane::CElement& within, std::wstring_view localName);

// A record that came as XML, in a form that a filter reads: MARCXML as an exchange record, and any other as a
// line "name: text" for each element that has text.
std::string ToFilterText(const Orvane::CElement& record, bool isMarc);

} // namespace Engine::XmlRecords
