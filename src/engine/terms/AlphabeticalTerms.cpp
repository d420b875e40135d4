#include "engine/terms/AlphabeticalTerms.h"

#include "engine/query/SortOrder.h"
#include "foundation/text/Collator.h"

#include <QtEndian>

#include <future>

namespace Engine {

namespace {

// A slice's terms in the order of their sort keys, which take most of the time that reading a list takes.
struct SortedSlice {
    struct Entry {
        std::array<quint64, 2> head; // The key's first bytes, which settle most comparisons.
        std::uint32_t keyStart;
        std::uint32_t keyEnd;
        std::uint32_t term;
    };

    std::string keys;
    std::vector<Entry> order;

    std::string_view key(const Entry& entry) const
    {
        return std::string_view(keys).substr(entry.keyStart, entry.keyEnd - entry.keyStart);
    }
};

SortedSlice sortedOf(const AlphabeticalTerms::Slice& slice)
{
    SortedSlice sorted;
    std::vector<std::uint32_t> keyEnds;
    keyEnds.reserve(slice.size());
    for (std::size_t term = 0; term < slice.size(); ++term) {
        sorted.keys += Collator::Default().sortKey(slice.column(term, 0));
        keyEnds.push_back(static_cast<std::uint32_t>(sorted.keys.size()));
    }
    std::vector<std::string_view> keys;
    keys.reserve(slice.size());
    for (std::uint32_t term = 0, start = 0; term < slice.size(); start = keyEnds[term++])
        keys.push_back(std::string_view(sorted.keys).substr(start, keyEnds[term] - start));
    sorted.order.reserve(slice.size());
    for (const std::uint32_t term : OrderOf(keys)) {
        std::array<quint64, 2> head{};
        keys[term].copy(reinterpret_cast<char*>(head.data()), sizeof head);
        const auto start = static_cast<std::uint32_t>(keys[term].data() - sorted.keys.data());
        sorted.order.push_back({{qFromBigEndian(head[0]), qFromBigEndian(head[1])},
                                start,
                                start + static_cast<std::uint32_t>(keys[term].size()),
                                term});
    }
    return sorted;
}

} // namespace

AlphabeticalTerms::Slice::Slice(std::size_t columns) : columns(columns)
{
    constexpr std::size_t kBytesOfMost = 24; // Of a term's texts; longer ones have them grow.
    texts.reserve(kTerms * kBytesOfMost);
    ends.reserve(kTerms * columns);
}

std::string_view AlphabeticalTerms::Slice::column(std::size_t term, std::size_t column) const
{
    if (column >= columns)
        return {};
    const std::size_t at = term * columns + column;
    const std::uint32_t start = at == 0 ? 0 : ends[at - 1];
    return std::string_view(texts).substr(start, ends[at] - start);
}

void AlphabeticalTerms::Slice::add(const Columns& columns)
{
    for (std::size_t column = 0; column < this->columns; ++column) {
        texts += columns[column];
        ends.push_back(static_cast<std::uint32_t>(texts.size()));
    }
}

AlphabeticalTerms::AlphabeticalTerms(Rows rows, bool abbreviations)
    : m_columns(abbreviations ? std::tuple_size_v<Columns> : 1)
{
    std::vector<std::future<SortedSlice>> sorting; // Ends before the slices go.
    std::size_t count = 0;
    for (; rows.next(); ++count) {
        if (count % Slice::kTerms == 0) {
            if (!m_slices.empty())
                sorting.push_back(std::async(std::launch::async, sortedOf, std::cref(m_slices.back())));
            m_slices.emplace_back(m_columns);
        }
        if (abbreviations)
            m_slices.back().add({rows.text(0), rows.text(1), rows.text(2), rows.text(3)});
        else
            m_slices.back().add({rows.text(0)});
    }
    std::vector<SortedSlice> sorted;
    for (std::future<SortedSlice>& slice : sorting)
        sorted.push_back(slice.get());
    if (!m_slices.empty())
        sorted.push_back(sortedOf(m_slices.back()));

    // Equal keys keep the order in which their terms were read.
    struct Next {
        std::uint32_t slice;
        std::uint32_t place;
    };
    const auto later = [&](const Next& a, const Next& b) {
        const SortedSlice::Entry& left = sorted[a.slice].order[a.place];
        const SortedSlice::Entry& right = sorted[b.slice].order[b.place];
        if (left.head != right.head)
            return left.head > right.head;
        const int order = sorted[a.slice].key(left).compare(sorted[b.slice].key(right));
        return order != 0 ? order > 0 : a.slice > b.slice;
    };
    std::vector<Next> heads;
    for (std::uint32_t slice = 0; slice < sorted.size(); ++slice)
        heads.push_back({slice, 0});
    std::ranges::make_heap(heads, later);
    m_order.reserve(count);
    while (!heads.empty()) {
        std::ranges::pop_heap(heads, later);
        Next& next = heads.back();
        m_order.push_back({next.slice, sorted[next.slice].order[next.place].term});
        if (++next.place < sorted[next.slice].order.size())
            std::ranges::push_heap(heads, later);
        else
            heads.pop_back();
    }
}

std::string_view AlphabeticalTerms::column(Place place, std::size_t column) const
{
    return m_slices[place.slice].column(place.term, column);
}

std::string_view AlphabeticalTerms::text(std::size_t index) const
{
    return column(m_order.at(index), 0);
}

Quillmark::Term AlphabeticalTerms::term(std::size_t index) const
{
    const Place place = m_order.at(index);
    return {std::string(column(place, 0)),
            {std::string(column(place, 1)), std::string(column(place, 2)), std::string(column(place, 3))}};
}

std::vector<Quillmark::Term> AlphabeticalTerms::all() const
{
    std::vector<Term> terms;
    terms.reserve(size());
    for (std::size_t index = 0; index < size(); ++index)
        terms.push_back(term(index));
    return terms;
}

std::vector<std::size_t> AlphabeticalTerms::longest(std::size_t column, std::size_t count) const
{
    struct Length {
        std::size_t characters;
        std::size_t index;
    };
    std::vector<Length> lengths(size());
    for (std::size_t index = 0; index < size(); ++index) {
        const std::string_view text = this->column(m_order[index], column);
        // What doesn't continue a UTF-8 character begins one.
        const auto characters = std::ranges::count_if(text, [](char byte) { return (byte & 0xC0) != 0x80; });
        lengths[index] = {static_cast<std::size_t>(characters), index};
    }
    const auto end = lengths.begin() + static_cast<std::ptrdiff_t>(std::min(count, lengths.size()));
    std::ranges::partial_sort(lengths.begin(), end, lengths.end(), [](const Length& a, const Length& b) {
        return a.characters != b.characters ? a.characters > b.characters : a.index < b.index;
    });
    std::vector<std::size_t> indexes;
    for (auto length = lengths.begin(); length != end; ++length)
        indexes.push_back(length->index);
    return indexes;
}

std::size_t AlphabeticalTerms::place(std::string_view text) const
{
    std::size_t first = 0;
    for (std::size_t count = size(); count > 0;) {
        const std::size_t half = count / 2;
        if (Collator::Default().compare(this->text(first + half), text) < 0) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

void AlphabeticalTerms::insert(std::size_t index, const Columns& columns)
{
    if (m_slices.empty())
        m_slices.emplace_back(m_columns);
    m_slices.back().add(columns);
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(index),
                   {static_cast<std::uint32_t>(m_slices.size() - 1),
                    static_cast<std::uint32_t>(m_slices.back().size() - 1)});
}

void AlphabeticalTerms::erase(std::size_t index)
{
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace Engine
