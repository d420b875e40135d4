#pragma once

#include "citation/Citation.h"

#include <optional>
#include <string_view>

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

// A note's form ends in a full stop, and writers type one after the citation all the same: where the
// formatted text's own stands, before any closing quotation marks, when the text that follows it begins with
// one.
inline std::optional<std::size_t> DoubledFullStop(std::wstring_view formatted, wchar_t following)
{
    const std::size_t last = formatted.find_last_not_of(L"”’");
    if (following != L'.' || last == std::wstring_view::npos || formatted[last] != L'.')
        return std::nullopt;
    return last;
}
