#pragma once

#include "engine/format/FormatResult.h"

namespace Engine {

struct SourceRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// In a passage's text: a place in the source that only completes the character before it.
inline constexpr wchar_t kNoCharacter = 0;

// The text of one paragraph of a manuscript, and where in the source each character is written. Whatever
// lies between two characters is markup that formatting leaves alone.
struct Passage {
    std::wstring text;
    std::vector<SourceRange> places;
    int noteId = 0; // From 1, in a footnote or endnote.
    bool opensNote = false;

    void append(wchar_t character, SourceRange place)
    {
        text += character;
        places.push_back(place);
    }
};

// A temporary citation with what takes its place.
struct Replacement {
    std::vector<SourceRange> places; // In order; neighbours are joined.
    CStyledString text;
};

struct FormattedPaper {
    std::vector<Replacement> citations; // In the order of the source.
    std::vector<BibliographyEntry> bibliography;
};

} // namespace Engine
