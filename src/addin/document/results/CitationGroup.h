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

    // Leaves the field without hyperlinks, and otherwise untouched if nothing has changed.
    void DoCitation();
    // After that, and once the entries have their bookmarks. The field may become another.
    void DoHyperlink(const Word::BookmarksPtr& bookmarks, bool bySection, bool visible);

private:
    CitationGroup(std::span<const WT::CitationFieldPair> entries,
                  std::span<const WT::FormattedCitationResult> results)
        : m_entries(entries), m_results(results)
    {
    }

    const WT::CitationPtr& field() const { return m_entries.front().citation; }

    std::span<const WT::CitationFieldPair> m_entries;
    std::span<const WT::FormattedCitationResult> m_results;
    std::vector<WT::HyperlinkItem> m_links; // With offsets into the field's whole text.
};
