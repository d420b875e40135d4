#pragma once

#include "engine/format/FormatResult.h"

namespace Orvane {
struct BibStyleRec;
}

namespace Engine {

// The one formatter: the citations and the bibliography of a document, from nothing but its arguments.
// Throws NotFound for a citation of a record that the request lacks.
FormatResult Format(const Orvane::BibStyleRec& style, const FormatRequest& request);

// The reference list that Format makes of a request from BibliographyRequest, without categories. Each entry
// is handed over as soon as it is printed, so that a long list is never held whole. With `complete`, the
// request's records need only what decides the order, numbers and letters: before each batch of entries it
// gives their records whole (RecordsToFormat says which fields may wait).
void FormatBibliography(const Orvane::BibStyleRec& style, const FormatRequest& request,
                        const std::function<void(BibliographyEntry)>& take,
                        const CompleteRecords& complete = {});

// The request for a bibliography alone, with one entry for each record.
FormatRequest BibliographyRequest(std::vector<QMRecord> records, FormatContext context);

} // namespace Engine
