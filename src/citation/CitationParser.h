#pragma once

#include "citation/UnformattedSpec.h"

namespace WT {

// The grammar of one temporary citation, for UnformattedSpec:
//
//     [prefix \] author [,] year [,] ID text [,] [#number] suffix [@pages] [modifiers]
//
// Of each marker, only the first character counts.
class CitationParser {
public:
    CitationParser(const UnformattedSpec& syntax, std::wstring_view text) : m_syntax(syntax), m_rest(text) {}

    bool parse(Citation& citation);

private:
    // A field is trimmed and ends at a comma; free text is taken as it stands.
    enum class Mode { Field, FreeText };

    std::wstring_view parsePrefix();
    std::wstring_view parseField();
    std::wstring_view parseString(Mode mode);
    int parseRecNum();
    bool atEndOfString(Mode mode) const;
    bool skip(std::wstring_view token);

    const UnformattedSpec& m_syntax;
    std::wstring_view m_rest;
};

} // namespace WT
