#pragma once

#include "citation/UnformattedSpec.h"
#include "engine/format/FormatRequest.h"

namespace Engine {

// What a writer has asked of a citation, in the formatter's terms; where it stands is the caller's to add.
inline Citation FormatterCitation(const WT::Citation& citation, int record)
{
    const auto typed = &WT::UnformattedSpec::UnescapeReserved;
    return {.record = record,
            .excludeAuthor = citation.ExcludeAuth,
            .excludeYear = citation.ExcludeYear,
            .authorYear = citation.AuthorYear,
            .hidden = citation.Hidden,
            .prefix = typed(citation.Prefix),
            .suffix = typed(citation.Suffix),
            .pages = typed(citation.Pages)};
}

} // namespace Engine
