#pragma once

#include "engine/format/CitationPrinter.h"
#include "engine/format/FormatResult.h"
#include "engine/format/SortKeys.h"

namespace Engine {

// Gives the works their order, categories, groups and numbers, and prints lists of them.
class Bibliography {
public:
    // With the works' sort keys, by their appearance, where a long list has made them beforehand, or with
    // those that `kept` keeps for their records. `cited` must outlive it.
    Bibliography(const CitationPrinter& printer, const FormatRequest& request, const CitedWorks& cited,
                 SortKeys sortKeys = {}, const KeptSortKey& kept = {});

    // All works, also those that only notes cite.
    std::span<Work* const> order() const { return m_order; }
    // The list of the works that these citations cite. Each result is told its entry.
    ReferenceList makeList(std::span<const CitedWork> citations,
                           std::vector<FormattedCitation>& results) const;
    // The entries of all listed works, as makeList would print them for every citation, each handed over
    // as soon as it is printed. They are printed in batches; with `load`, the works hold the records that it
    // gives whole for each batch while it is printed.
    void printAll(const std::function<void(BibliographyEntry)>& take, const LoadRecords& load);

private:
    void assignCategories(const FormatRequest& request);
    void formGroups(const CitedWorks& cited);
    void assignNumbers(int firstNumber);

    // The entries of the works at these positions, which must be those of their entries' leaders, in order.
    // `previous` is the last work printed before them, and then the last of theirs.
    void
    printEntries(std::span<const int> positions, const Work*& previous,
                 const std::function<void(const Work&, bool beginsCategory, BibliographyEntry)>& take) const;
    BibliographyEntry printEntry(const Work& work, const Work* previous) const;
    void printWork(EntryWriter& writer, const Work& work, const Work* previous) const;
    void printAffix(EntryWriter& writer, const Orvane::Groups& groups, const Work& work) const;

    const CitationPrinter& m_printer;
    const CitedWorks& m_cited;
    const Orvane::BibFmtRec& m_format;
    std::vector<Work*> m_order;
    std::vector<CategoryHeading> m_headings; // By Work::category; the last is for works of no category.
};

// The letter of a work within its grouped reference.
std::wstring GroupLetterOf(const Work& work, Orvane::LetterStyle style);

} // namespace Engine
