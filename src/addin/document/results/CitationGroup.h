#pragma once

#include "addin/document/CitationList.h"
#include "citation/FormatResult.h"

#include <span>

// What becomes one field when a format result is written: a field's citations, and those of the fields
// that join it.
class CitationGroup {
public:
    // There is one result for each citation. Both lists have to outlive the groups.
    static std::vector<CitationGroup> Split(const WT::CitationList& citations,
                                            std::span<const WT::FormattedCitationResult> results);

    // Leaves the field untouched if nothing has changed. Otherwise, or when no links are to follow, it loses
    // its hyperlinks.
    void DoCitation(bool linksFollow);
    // After that, and once the entries have their bookmarks. Links that are already as they should be stay;
    // otherwise the field may become another.
    void DoHyperlink(const Word::DocumentPtr& document, const Word::BookmarksPtr& bookmarks, bool bySection,
                     bool visible);

private:
    CitationGroup(std::span<const WT::CitationFieldPair> entries,
                  std::span<const WT::FormattedCitationResult> results)
        : m_entries(entries), m_results(results)
    {
    }

    // A link as the reader meets it: where its text lies in the citation's, and what its code says.
    struct PlacedLink {
        int offset;
        int length;
        std::wstring code;
        bool operator==(const PlacedLink&) const = default;
    };

    const WT::CitationPtr& field() const { return m_entries.front().citation; }
    struct PresentLink {
        PlacedLink place;
        Word::FieldPtr field;
    };

    // Those that the field has, in their order, if they all have the look that new ones would get.
    std::optional<std::vector<PresentLink>> presentLinks(const Word::DocumentPtr& document,
                                                         bool visible) const;
    bool keepLinks(const Word::DocumentPtr& document, std::span<const PlacedLink> wanted, bool visible);

    std::span<const WT::CitationFieldPair> m_entries;
    std::span<const WT::FormattedCitationResult> m_results;
    std::vector<WT::HyperlinkItem> m_links; // With offsets into the field's whole text.
    int m_length = 0;                       // Of that text.
    bool m_mayKeepLinks = false;            // Its text and citations are as they were, and so are its links.
};
