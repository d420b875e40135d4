#pragma once

#include "citation/Citation.h"

// How a citation is shown in the text: the combinations of its four flags that the user can choose.
enum class CitationFormat { Default, AuthorYear, ExcludeAuthor, ExcludeYear, ExcludeAuthorYear, Hidden };

inline CitationFormat FormatOf(const WT::Citation& citation)
{
    using enum CitationFormat;
    if (citation.Hidden)
        return Hidden;
    if (citation.ExcludeAuth)
        return citation.ExcludeYear ? ExcludeAuthorYear : ExcludeAuthor;
    if (citation.ExcludeYear)
        return ExcludeYear;
    return citation.AuthorYear ? AuthorYear : Default;
}

inline void SetFormat(WT::Citation& citation, CitationFormat format)
{
    using enum CitationFormat;
    citation.AuthorYear = format == AuthorYear;
    citation.ExcludeAuth = format == ExcludeAuthor || format == ExcludeAuthorYear;
    citation.ExcludeYear = format == ExcludeYear || format == ExcludeAuthorYear;
    citation.Hidden = format == Hidden;
}
