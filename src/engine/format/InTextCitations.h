#pragma once

#include "engine/format/CitationPrinter.h"
#include "engine/format/FormatResult.h"

namespace Engine {

// Formats the citations that stand in the text, in the order of the document.
class InTextCitations {
public:
    InTextCitations(const CitationPrinter& printer, std::span<Work* const> works);

    void format(const MultipleCitation& multiple, std::vector<FormattedCitation>& results);

private:
    // One citation, printed.
    struct Item {
        CitedWork cited;
        CStyledString authors;
        CStyledString text;
        CStyledString separatorBefore;
    };

    MultipleCitation shownOf(const MultipleCitation& multiple);
    int rankOf(const Work& work);
    Item printItem(const CitedWork& cited, const Item* previous, const MultipleCitation& shown) const;
    void abbreviate(Item& item, const Item& previous, FieldOverrides& overrides) const;
    std::wstring numberOf(const Work& work, const MultipleCitation& shown) const;
    bool isBareNumber(const Item& item) const;
    void collapseRanges(std::vector<Item>& items) const;
    CStyledString join(const std::vector<Item>& items, std::vector<FormattedCitation>& results) const;

    const CitationPrinter& m_printer;
    const Orvane::CitFmtRec& m_format;
    std::span<Work* const> m_works;
    std::vector<bool> m_citedBefore; // Both by Work::appearance.
    std::vector<int> m_ranks;        // Made when first needed.
};

} // namespace Engine
