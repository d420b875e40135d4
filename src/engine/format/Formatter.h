#pragma once

#include "engine/format/FormatResult.h"

namespace Orvane {
struct BibStyleRec;
}

namespace Engine {

// The one formatter: the citations and the bibliography of a document, from nothing but its arguments.
// Throws NotFound for a citation of a record that the request lacks.
FormatResult Format(const Orvane::BibStyleRec& style, const FormatRequest& request);

// The reference list that Format makes of the request's records, each cited once, hidden, and no duplicates
// merged, without categories; the request's citations aren't read. Each entry is handed over as soon as it is
// printed, so that a long list is never held whole.
void FormatBibliography(const Orvane::BibStyleRec& style, const FormatRequest& request,
                        const std::function<void(BibliographyEntry)>& take, const KeptSortKey& kept = {});
// The same of records that the request doesn't hold, of these types, which `load` gives, so that no more than
// a batch of them is held at a time: the list is ordered and its works told apart from keys made of the
// records that it gives for ordering, and it gives them whole for each batch of entries. `readingOrder`,
// where given, holds the records' indexes in the order in which `load` reads them soonest, in which they are
// loaded for ordering. The types and the reading order are let go of once they have served.
void FormatBibliography(const Orvane::BibStyleRec& style, const FormatRequest& request,
                        std::vector<RefType> types, const std::function<void(BibliographyEntry)>& take,
                        const LoadRecords& load, std::vector<int> readingOrder = {});

} // namespace Engine
