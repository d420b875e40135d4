#pragma once

#include "engine/format/CitationPrinter.h"

namespace Engine {

// Decides what the citations of each work need so that no two works read the same: initials, more names,
// the title and a letter, in that order and as far as the style allows. Only what helps is added.
// The works come in the order of the bibliography, which is that of the letters.
void Disambiguate(const CitationPrinter& printer, std::span<Work* const> works);

} // namespace Engine
