#pragma once

#include "engine/format/CitationPrinter.h"

namespace Engine {

// What a long list compares of its works, kept in place of their records: the sort keys, the first authors'
// names and a hash of what their citations print at first. Made from a batch of records at a time.
class WorkKeys {
public:
    // The works of a list, in the order of their appearance.
    WorkKeys(const CitationPrinter& printer, std::span<Work* const> works, const LoadRecords& load);

    // By the works' appearance; none unless the bibliography is sorted by keys.
    std::vector<std::string> takeSortKeys() { return std::move(m_sortKeys); }
    // Of the first author, folded, for namesakes; empty where the style has no initials for them.
    const std::wstring& surname(const Work& work) const { return m_keys[work.appearance].surname; }
    const std::wstring& givenNames(const Work& work) const { return m_keys[work.appearance].givenNames; }
    // Of the first citation as it reads with the first author's initials that the work now has or not.
    std::size_t citation(const Work& work) const;

private:
    struct Keys {
        std::wstring surname;
        std::wstring givenNames;
        std::size_t citation = 0;
        std::size_t citationWithInitials = 0;
    };

    std::vector<Keys> m_keys;
    std::vector<std::string> m_sortKeys;
};

} // namespace Engine
