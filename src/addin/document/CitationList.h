#pragma once

#include "addin/document/ICitation.h"

namespace WT {

class IDocument;

// One citation of a document, with the field that holds it.
struct CitationFieldPair {
    CitationPtr citation;
    FormattedCitation formatted;

    bool operator==(const CitationFieldPair&) const = default;
};

using CitationList = std::vector<CitationFieldPair>;

// All citations in reading order: those of a note stand where its mark does. Reports to the progress meter.
CitationList BuildCitationList(IDocument& document);

} // namespace WT
