#pragma once

#include "engine/format/FormatResult.h"

namespace Orvane {
struct BibStyleRec;
}

namespace Engine {

// The one formatter: the citations and the bibliography of a document, from nothing but its arguments.
// Throws NotFound for a citation of a record that the request lacks.
FormatResult Format(const Orvane::BibStyleRec& style, const FormatRequest& request);

// The request for a bibliography alone, with one entry for each record.
FormatRequest BibliographyRequest(std::vector<QMRecord> records, FormatContext context);

} // namespace Engine
