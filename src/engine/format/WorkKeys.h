#pragma once

#include "engine/format/CitationPrinter.h"
#include "engine/format/SortKeys.h"

namespace Engine {

// What a long list compares of its works, kept in place of their records: the sort keys, the first authors'
// names and a hash of what their citations print at first. Made from a batch of records at a time.
class WorkKeys {
public:
    // The works of a list, in the order of their appearance. `readingOrder`, where given, holds the works'
    // appearances in the order in which `load` reads their records soonest, as they lie in their library; it
    // goes once the keys are made.
    WorkKeys(const CitationPrinter& printer, std::span<Work* const> works, const LoadRecords& load,
             std::vector<int> readingOrder = {});

    // By the works' appearance; none unless the bibliography is sorted by keys.
    SortKeys takeSortKeys() { return std::move(m_sortKeys); }
    // Of the first author, folded, for namesakes: the same number where the names are the same; the same
    // for all where the style has no initials for them. None of these keys are kept for a style that neither
    // gives namesakes initials nor tells citations apart.
    std::uint32_t surname(const Work& work) const { return m_names[work.appearance].surname; }
    std::uint32_t givenNames(const Work& work) const { return m_names[work.appearance].givenNames; }
    // Lets go of the names' keys, once namesakes are known, so that those of a long list aren't held beside
    // what tells its citations apart.
    void forgetNames() { std::vector<Names>().swap(m_names); }
    // A hash of the first citation as it reads with the first author's initials that the work now has or
    // not. Works whose citations differ may share it, seldom.
    std::uint32_t citation(const Work& work) const;

private:
    // Plain numbers, so that a million of them are one block of memory.
    struct Names {
        std::uint32_t surname = 0;
        std::uint32_t givenNames = 0;
    };
    struct Citations {
        std::uint32_t plain = 0;
        std::uint32_t withInitials = 0;
    };

    std::vector<Names> m_names;
    std::vector<Citations> m_citations;
    SortKeys m_sortKeys;
};

} // namespace Engine
