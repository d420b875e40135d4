#pragma once

#include "engine/format/CitationPrinter.h"
#include "engine/format/SortKeys.h"

namespace Engine {

// What a long list compares of its works, kept in place of their records: the sort keys, the first authors'
// names and a hash of what their citations print at first. Made from a batch of records at a time.
class WorkKeys {
public:
    // The works of a list, in the order of their appearance. `readingOrder`, where given, holds the works'
    // appearances in the order in which `load` reads their records soonest, as they lie in their library.
    WorkKeys(const CitationPrinter& printer, std::span<Work* const> works, const LoadRecords& load,
             std::span<const int> readingOrder = {});

    // By the works' appearance; none unless the bibliography is sorted by keys.
    SortKeys takeSortKeys() { return std::move(m_sortKeys); }
    // Of the first author, folded, for namesakes: the same number where the names are the same; the same
    // for all where the style has no initials for them. None of these keys are kept for a style that neither
    // gives namesakes initials nor tells citations apart.
    std::uint32_t surname(const Work& work) const { return m_keys[work.appearance].surname; }
    std::uint32_t givenNames(const Work& work) const { return m_keys[work.appearance].givenNames; }
    // A hash of the first citation as it reads with the first author's initials that the work now has or
    // not. Works whose citations differ may share it, seldom.
    std::uint32_t citation(const Work& work) const;

private:
    // Plain numbers, so that a million of them are one block of memory.
    struct Keys {
        std::uint32_t surname = 0;
        std::uint32_t givenNames = 0;
        std::uint32_t citation = 0;
        std::uint32_t citationWithInitials = 0;
    };

    std::vector<Keys> m_keys;
    SortKeys m_sortKeys;
};

} // namespace Engine
