#pragma once

#include "citation/Figure.h"
#include "citation/FormatResult.h"
#include "citation/FormatSpec.h"

#include <optional>

namespace Engine {

class CitationMatcher;

// Formats a document of the add-in. Throws, with a text for the user, when the style can't be read.
WT::FormatResult FormatDocument(const WT::FormatSpec& spec, CitationMatcher& matcher);

// Nothing when there is no such style.
std::optional<WT::FigureLayoutSpec> FigureLayoutOf(const std::wstring& styleName);

} // namespace Engine
