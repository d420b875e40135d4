#pragma once

#include "citation/Figure.h"
#include "citation/FormatResult.h"
#include "citation/FormatSpec.h"

#include <optional>

namespace Engine {

class CitationMatcher;
class CitedRecordCache;

// Formats a document of the add-in, with the records that the cache keeps for it. Throws, with a text for the
// user, when the style can't be read.
WT::FormatResult FormatDocument(const WT::FormatSpec& spec, CitationMatcher& matcher,
                                CitedRecordCache& cache);

// Nothing when there is no such style.
std::optional<WT::FigureLayoutSpec> FigureLayoutOf(const std::wstring& styleName);

} // namespace Engine
