#pragma once

#include "engine/format/FormatRequest.h"
#include "engine/match/CitationMatcher.h"
#include "engine/scan/Passage.h"

namespace Engine {

// What stands between one pair of delimiters in a manuscript.
struct CitationGroup {
    struct Member {
        std::wstring text;
        CitationMatcher::Match match;

        bool isNote() const { return !match.citation.Note.empty(); }
        bool isResolved() const { return !isNote() && match.records.size() == 1; }
    };

    std::vector<Member> members;
    std::vector<SourceRange> places;
    Citation::Place place = Citation::Place::Text;
    int noteId = 0;
    bool beforeFullStop = false;
};

using CitationGroups = std::vector<CitationGroup>;

// In the order of the source, matched against the open libraries.
CitationGroups FindCitationGroups(const std::vector<Passage>& passages, OVServices::IProgress* progress);

// Formats the papers as one work, and answers the one at `index`. Throws NotFound without the style.
FormattedPaper FormatCitationGroups(std::span<const CitationGroups> papers, std::size_t index,
                                    const std::wstring& styleName, int startNumber);

} // namespace Engine
