#pragma once

#include "engine/core/Guard.h"
#include "engine/format/FormatResult.h"
#include "engine/scan/SourcePlaces.h"

namespace Engine {

// In a passage's text: a place in the source that only completes the character before it.
inline constexpr wchar_t kNoCharacter = 0;

// The text of one paragraph of a manuscript, and where in the source each character is written. Whatever
// lies between two characters is markup that formatting leaves alone.
struct Passage {
    std::wstring text;
    SourcePlaces places;
    int noteId = 0; // From 1, in a footnote or endnote.
    bool opensNote = false;

    // Answers the bytes that it holds more for it.
    std::size_t append(wchar_t character, SourceRange place)
    {
        text += character;
        return sizeof(wchar_t) + places.push_back(place);
    }
    // Once read whole: gives back the room that it grew into, and answers what it holds beside what it
    // appended, in a list of passages that grows by doubling.
    std::size_t finish()
    {
        text.shrink_to_fit();
        places.shrink_to_fit();
        return 2 * sizeof(Passage);
    }
};

// What a manuscript's reader holds of its passages at most. A book holds a few million characters, each kept
// in a few bytes, but some kinds of markup in a file of some megabytes can make of each of its bytes a
// character or a paragraph that takes tens: past this, a manuscript is refused rather than read.
class PassageBudget {
public:
    static constexpr std::size_t kMostBytes = std::size_t(256) << 20;

    void take(std::size_t bytes) { Require(tryTake(bytes), Status::ScanTooLarge); }
    // Once it answers false, it holds nothing more.
    bool tryTake(std::size_t bytes)
    {
        m_left = bytes <= m_left ? m_left - bytes : 0;
        m_isSpent |= m_left == 0 && bytes > 0;
        return !m_isSpent;
    }
    bool isSpent() const { return m_isSpent; }

private:
    std::size_t m_left = kMostBytes;
    bool m_isSpent = false;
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
