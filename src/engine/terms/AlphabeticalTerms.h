#pragma once

#include "engine/store/sql/Connection.h"
#include "services/ITermList.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>

namespace Engine {

// A list's terms in alphabetical order. They stay side by side as they were read, slice by slice, and the
// order holds the place of each, so that a term is made only when it is asked for: a list of 350,000 takes
// some 10 MB, where its terms would take 45.
class AlphabeticalTerms {
public:
    using Term = Quillmark::Term;
    using Columns = std::array<std::string_view, 4>; // The text and the three abbreviations.

    // From rows of the four columns, or of the text alone for a list with no abbreviations. While this thread
    // reads a slice, others make the sort keys of those before it and sort them; the sorted slices are merged
    // once all are read.
    AlphabeticalTerms(Rows rows, bool abbreviations);
    // The same from parts that follow one another in the order that terms of equal sort keys keep, read on
    // threads of their own, each through a connection that `open` makes on that thread; this thread reads
    // those that no thread could.
    using OpenReader = std::function<std::unique_ptr<Connection>()>;
    using QueryPart = std::function<Rows(Connection&, std::size_t part)>;
    AlphabeticalTerms(std::size_t parts, const OpenReader& open, const QueryPart& query, Connection& own,
                      bool abbreviations);

    std::size_t size() const { return m_order.size(); }
    // Both throw std::out_of_range past the end.
    std::string_view text(std::size_t index) const;
    Term term(std::size_t index) const;
    std::vector<Term> all() const;
    // Of at most `count` terms whose column has most characters, the longest first.
    std::vector<std::size_t> longest(std::size_t column, std::size_t count) const;
    // Of the first term that doesn't come before the text.
    std::size_t place(std::string_view text) const;

    void insert(std::size_t index, const Columns& columns);
    void erase(std::size_t index);

    // The texts of some terms, one after another.
    struct Slice {
        static constexpr std::size_t kTerms = 32'768;

        explicit Slice(std::size_t columns);

        std::size_t columns; // Of each term: 1 or 4.
        std::string texts;
        std::vector<std::uint32_t> ends; // Of each column of each term.

        std::size_t size() const { return ends.size() / columns; }
        // Empty past the slice's columns.
        std::string_view column(std::size_t term, std::size_t column) const;
        void add(const Columns& columns);
    };

private:
    struct Place {
        std::uint32_t slice;
        std::uint32_t term;
    };

    struct Length {
        std::size_t characters;
        std::size_t index;

        static bool Before(const Length& a, const Length& b)
        {
            return a.characters != b.characters ? a.characters > b.characters : a.index < b.index;
        }
    };
    // Those found for a column, kept as terms are inserted and erased.
    struct Longest {
        std::size_t column;
        std::size_t count;
        std::vector<Length> lengths;
    };

    std::string_view column(Place place, std::size_t column) const;
    std::size_t characters(std::size_t index, std::size_t column) const;
    const std::vector<Length>& longestOf(std::size_t column, std::size_t count) const;
    struct Sorted;
    // Of the sorted slices, in the order of `m_slices`.
    void merge(std::vector<Sorted>& sorted, std::size_t count);

    std::size_t m_columns;
    std::deque<Slice> m_slices; // Added to while earlier ones are sorted.
    std::vector<Place> m_order;
    mutable std::vector<Longest> m_longest;
};

} // namespace Engine
