#pragma once

#include "engine/format/CitationPrinter.h"
#include "engine/format/FormatResult.h"

namespace Engine {

// Gives the works their order, categories, groups and numbers, and prints lists of them.
class Bibliography {
public:
    Bibliography(const CitationPrinter& printer, const FormatRequest& request, const CitedWorks& cited);

    // All works, also those that only notes cite.
    std::span<Work* const> order() const { return m_order; }
    // The list of the works that these citations cite. Each result is told its entry.
    ReferenceList makeList(std::span<const CitedWork> citations,
                           std::vector<FormattedCitation>& results) const;

private:
    void assignCategories(const FormatRequest& request);
    void formGroups(const CitedWorks& cited);
    void assignNumbers(int firstNumber);

    BibliographyEntry printEntry(const Work& work, const Work* previous) const;
    void printWork(EntryWriter& writer, const Work& work, const Work* previous) const;
    void printAffix(EntryWriter& writer, const Orvane::Groups& groups, const Work& work) const;

    const CitationPrinter& m_printer;
    const Orvane::BibFmtRec& m_format;
    std::vector<Work*> m_order;
    std::vector<CategoryHeading> m_headings; // By Work::category; the last is for works of no category.
};

// The letter of a work within its grouped reference.
std::wstring GroupLetterOf(const Work& work, Orvane::LetterStyle style);

} // namespace Engine
