#pragma once

#include "engine/format/CitationPrinter.h"
#include "engine/format/WorkKeys.h"

namespace Engine {

// Decides what the citations of each work need so that no two works read the same: initials, more names,
// the title and a letter, in that order and as far as the style allows. Only what helps is added.
// The works come in the order of the bibliography, which is that of the letters.
void Disambiguate(const CitationPrinter& printer, std::span<Work* const> works);
// The same for a long list, whose works hold only their types: they are compared by their keys, and only the
// records of works whose citations read alike are loaded, a batch of such sets at a time. The keys are let
// go of as soon as they are compared.
void Disambiguate(const CitationPrinter& printer, std::span<Work* const> works, WorkKeys keys,
                  const LoadRecords& load);

// The citation that Disambiguate compares first: the shorter of the work's first and later ones, composed,
// so that a name typed with combining accents reads as the same name typed without.
std::wstring FirstCitationText(const CitationPrinter& printer, const Work& work);
// Whether the style adds anything to citations that read alike.
bool TellsCitationsApart(const Orvane::CitFmtRec& format);

} // namespace Engine
