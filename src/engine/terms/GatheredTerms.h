#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The terms that a transaction has gathered for one list, each with its key, in one buffer: a long import
// gathers hundreds of thousands, which would otherwise be two strings each.
class GatheredTerms {
public:
    // A valid term, trimmed.
    void add(std::string_view text);
    std::size_t size() const { return m_terms.size(); }

    // The key and the first text of each key, in the order of the keys. Valid until the next add.
    std::vector<std::array<std::string_view, 2>> firstOfEachKey() const;

private:
    struct Term {
        std::uint32_t start = 0; // The text, then its key.
        std::uint32_t textSize = 0;
        std::uint32_t keySize = 0;
    };

    std::string_view textOf(const Term& term) const { return {m_bytes.data() + term.start, term.textSize}; }
    std::string_view keyOf(const Term& term) const
    {
        return {m_bytes.data() + term.start + term.textSize, term.keySize};
    }

    std::string m_bytes;
    std::vector<Term> m_terms;
};

} // namespace Engine
