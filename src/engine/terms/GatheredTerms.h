#pragma once

#include "engine/terms/ListDefinition.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The terms that a transaction has gathered for one list, each with its key, in one buffer: a long import
// gathers hundreds of thousands, which would otherwise be two strings each. Each has a rank, which says which
// of several texts of one key comes first: the lowest, and of equal ranks the one gathered first.
class GatheredTerms {
public:
    // A valid term, trimmed.
    void add(std::string_view text);
    // After those that it has, each of the rank given.
    void add(const GatheredTerms& more, std::uint32_t rank);
    std::size_t size() const { return m_terms.size(); }
    // Lets go of every term, keeping the memory for more.
    void clear()
    {
        m_bytes.clear();
        m_terms.clear();
    }

    // Each key once, in the order of the keys, with the text and the rank of the one that comes first.
    // Valid until the next add.
    struct Firsts {
        std::vector<std::array<std::string_view, 2>> pairs; // A key and its text.
        std::vector<std::uint32_t> ranks;
    };
    Firsts firstOfEachKey() const;

private:
    struct Term {
        std::uint32_t start = 0; // The text, then its key.
        std::uint32_t textSize = 0;
        std::uint32_t keySize = 0;
        std::uint32_t rank = 0;
    };

    std::string_view textOf(const Term& term) const { return {m_bytes.data() + term.start, term.textSize}; }
    std::string_view keyOf(const Term& term) const
    {
        return {m_bytes.data() + term.start + term.textSize, term.keySize};
    }

    std::string m_bytes;
    std::vector<Term> m_terms;
};

// A record's terms for each list that takes them, split and with their keys. Saving a record makes them on
// its own thread; an import makes them on the thread that reads ahead. TermStore::gather enters them.
struct RecordTerms {
    std::vector<std::pair<std::int64_t, GatheredTerms>> plain; // By list.
    struct Journal {
        std::int64_t list = 0;
        Quillmark::Term names;
        std::string key;         // Of the list and all the names, which tell one journal from another.
        std::size_t keyHash = 0; // std::hash of the key, made with it.
    };
    std::vector<Journal> journals;

    // Those of the record's fields, where the list takes its type.
    void add(const ListDefinition& list, std::span<const Field> fields, RefType type,
             const std::function<std::string_view(Field)>& textOf);
    bool empty() const;
    // Lets go of every term, keeping the memory for another record's.
    void clear();
};

} // namespace Engine
