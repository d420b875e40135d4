#pragma once

#include <string>
#include <vector>

// The records that an online search found, each as the XML of its <record> element, in order.
using SearchResponse = std::vector<std::string>;

// Reads <xml><records><record>..., with or without the outer element. False for a malformed text.
bool LoadXML(std::string_view xml, SearchResponse& response);
