/*
 * Sorts a list's terms by collation key on several threads, then answers by index, text or length
 * while terms come and go. Both constructors read rows into slices, sort each slice by its keys
 * and hand the sorted slices to merge, which writes m_order; the keys go once that is done.
 * Lookups reach a text through m_order, so inserting or erasing changes the order and none of the
 * texts already stored. The lists in m_longest hold indexes into that order, so whatever changes
 * it must correct them too.
 */
#include "engine/terms/AlphabeticalTerms.h"

#include "engine/core/Guard.h"
#include "engine/query/SortOrder.h"
#include "foundation/text/Collator.h"

#include <QtEndian>

#include <atomic>
#include <future>
#include <thread>

namespace Engine {

namespace {

// A slice's terms in the order of their sort keys, which take most of the time that reading a list takes.
struct SortedSlice {
    // Offsets and not views, since a SortedSlice is moved between threads and vectors, and a short
    // string's bytes move with it.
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
    // The ends are noted first and the views made only once all keys are written, as the string
    // may move its bytes while it grows.
    std::vector<std::uint32_t> keyEnds;
    keyEnds.reserve(slice.size());
    // A key of ASCII text takes a byte or two for each character and a few more.
    sorted.keys.reserve(2 * slice.texts.size() + 8 * slice.size());
    for (std::size_t term = 0; term < slice.size(); ++term) {
        Collator::Default().appendSortKey(slice.column(term, 0), sorted.keys);
        keyEnds.push_back(static_cast<std::uint32_t>(sorted.keys.size()));
    }
    std::vector<std::string_view> keys;
    keys.reserve(slice.size());
    for (std::uint32_t term = 0, start = 0; term < slice.size(); start = keyEnds[term++])
        keys.push_back(std::string_view(sorted.keys).substr(start, keyEnds[term] - start));
    sorted.order.reserve(slice.size());
    for (const std::uint32_t term : OrderOf(keys)) {
        // Zeros fill the head of a key shorter than 16 bytes. Read as big-endian numbers, heads
        // compare as their bytes would: a key of 01 02 gives 0x0102000000000000 and comes before
        // one of 01 03. Equal heads settle nothing, and the whole keys are compared.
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
    // With four columns, column 1 of term 2 is entry 9, from ends[8] to ends[9]. A term's first
    // column begins where the last one of the term before it ends.
    const std::size_t at = term * columns + column;
    const std::uint32_t start = at == 0 ? 0 : ends[at - 1];
    return std::string_view(texts).substr(start, ends[at] - start);
}

void AlphabeticalTerms::Slice::add(const Columns& columns)
{
    // A slice of one column leaves the other three out, so that ends keeps exactly `columns`
    // entries for each term, which size() and column() count on.
    for (std::size_t column = 0; column < this->columns; ++column) {
        texts += columns[column];
        ends.push_back(static_cast<std::uint32_t>(texts.size()));
    }
}

struct AlphabeticalTerms::Sorted : SortedSlice {};

namespace {

// What one part reads: its slices, and each sorted.
struct Part {
    std::deque<AlphabeticalTerms::Slice> slices;
    std::vector<SortedSlice> sorted;
    bool done = false;
};

// A slice goes to `full` only when a further row comes after it has filled, so the last slice,
// full or not, is left to the caller. With no rows there is no slice.
void read(Rows& rows, std::size_t columns, const std::function<void(AlphabeticalTerms::Slice&)>& full,
          std::deque<AlphabeticalTerms::Slice>& slices)
{
    while (rows.next()) {
        if (slices.empty() || slices.back().size() == AlphabeticalTerms::Slice::kTerms) {
            if (!slices.empty())
                full(slices.back());
            slices.emplace_back(columns);
        }
        if (columns > 1)
            slices.back().add({rows.text(0), rows.text(1), rows.text(2), rows.text(3)});
        else
            slices.back().add({rows.text(0)});
    }
}

} // namespace

AlphabeticalTerms::AlphabeticalTerms(Rows rows, bool abbreviations)
    : m_columns(abbreviations ? std::tuple_size_v<Columns> : 1)
{
    std::vector<std::future<SortedSlice>> sorting; // Ends before the slices go.
    read(
        rows, m_columns,
        [&](const Slice& slice) {
            // std::async would copy the slice; the reference lets the thread read it where it is.
            // Adding at the end of a deque leaves its other elements in place, and read() no
            // longer changes a slice that it has handed over.
            sorting.push_back(std::async(std::launch::async, sortedOf, std::cref(slice)));
        },
        m_slices);
    std::vector<Sorted> sorted;
    // Taken in the order of the slices, so that sorted[i] belongs to m_slices[i]: merge writes the
    // index of the one as that of the other.
    for (std::future<SortedSlice>& slice : sorting)
        sorted.push_back({slice.get()});
    if (!m_slices.empty())
        sorted.push_back({sortedOf(m_slices.back())});
    std::size_t count = 0;
    for (const Slice& slice : m_slices)
        count += slice.size();
    merge(sorted, count);
}

AlphabeticalTerms::AlphabeticalTerms(std::size_t parts, const OpenReader& open, const QueryPart& query,
                                     Connection& own, bool abbreviations)
    : m_columns(abbreviations ? std::tuple_size_v<Columns> : 1)
{
    constexpr std::size_t kMaxThreads = 8;
    // Sized before a thread starts. Each part is written only by the thread that took its number,
    // so the results need no lock.
    std::vector<Part> results(parts);
    std::atomic<std::size_t> next = 0;
    const auto readPart = [&](Connection& sql, std::size_t part) {
        Rows rows = query(sql, part);
        read(rows, m_columns, [](const Slice&) {}, results[part].slices);
        for (const Slice& slice : results[part].slices)
            results[part].sorted.push_back(sortedOf(slice));
        results[part].done = true;
    };
    {
        std::vector<std::future<void>> threads;
        // hardware_concurrency may give 0, which counts as 1 here. Twenty parts on four cores get
        // four threads, each taking another part when it has finished one.
        const std::size_t count =
            std::min({parts, kMaxThreads, std::max<std::size_t>(std::thread::hardware_concurrency(), 1)});
        for (std::size_t thread = 0; thread < count; ++thread) {
            threads.push_back(std::async(std::launch::async, [&] {
                const std::unique_ptr<Connection> sql = GuardOr(std::unique_ptr<Connection>(), open);
                // The atomic increment gives each number to one thread alone. A thread without a
                // connection takes no number, so its share falls to the others or, if none has a
                // connection, to the loop after them.
                for (std::size_t part; sql && (part = next++) < parts;)
                    readPart(*sql, part);
            }));
        }
        for (std::future<void>& thread : threads)
            thread.get();
    }
    for (std::size_t part = 0; part < parts; ++part) {
        if (!results[part].done)
            readPart(own, part);
    }
    std::vector<Sorted> sorted;
    std::size_t count = 0;
    // Slices are numbered part by part, and merge puts the lower slice first among equal keys;
    // that is how such terms keep the order of the parts. The sorted entries hold term numbers and
    // their own keys, so moving the slices doesn't disturb them.
    for (Part& part : results) {
        for (std::size_t i = 0; i < part.slices.size(); ++i) {
            count += part.slices[i].size();
            m_slices.push_back(std::move(part.slices[i]));
            sorted.push_back({std::move(part.sorted[i])});
        }
    }
    merge(sorted, count);
}

// Equal keys keep the order in which their terms were read. A long list is merged in pieces on several
// threads, each between two of the keys of a sample; each slice's part of a piece is found by a binary
// search.
void AlphabeticalTerms::merge(std::vector<Sorted>& sorted, std::size_t count)
{
    constexpr std::size_t kMaxPieces = 8;
    constexpr std::size_t kLeastPiece = 65'536;
    constexpr std::size_t kSampleStep = 1'024;
    // A term as its slice and its place in the slice's order.
    struct Next {
        std::uint32_t slice;
        std::uint32_t place;
    };
    // Whether a comes after b: by head, then by whole key, then by slice. The standard heap keeps
    // its greatest element on top, so with this comparison the top is the term that comes first.
    // Equal keys of one slice count as equivalent, but a heap holds only one place of each slice
    // at a time.
    const auto after = [&](const Next& a, const Next& b) {
        const SortedSlice::Entry& left = sorted[a.slice].order[a.place];
        const SortedSlice::Entry& right = sorted[b.slice].order[b.place];
        if (left.head != right.head)
            return left.head > right.head;
        const int order = sorted[a.slice].key(left).compare(sorted[b.slice].key(right));
        return order != 0 ? order > 0 : a.slice > b.slice;
    };
    std::vector<Next> samples;
    for (std::uint32_t slice = 0; slice < sorted.size(); ++slice) {
        for (std::size_t place = 0; place < sorted[slice].order.size(); place += kSampleStep)
            samples.push_back({slice, static_cast<std::uint32_t>(place)});
    }
    std::ranges::sort(samples, [&](const Next& a, const Next& b) { return after(b, a); });
    // 350,000 terms make 5 pieces; fewer than 131,072 make one, merged on this thread alone. An
    // empty list also has one piece, so the loop below never looks into an empty sample.
    const std::size_t pieces = std::clamp<std::size_t>(count / kLeastPiece, 1, kMaxPieces);
    // Where each piece begins in each slice: before the first term that doesn't come before its sample.
    std::vector<std::vector<std::uint32_t>> starts(pieces + 1, std::vector<std::uint32_t>(sorted.size()));
    for (std::size_t piece = 1; piece < pieces; ++piece) {
        // The samples are sorted, so the bounds ascend and no piece starts after the next one
        // does. With 342 samples and 5 pieces, piece 1 begins at sample 68.
        const Next bound = samples[samples.size() * piece / pieces];
        for (std::uint32_t slice = 0; slice < sorted.size(); ++slice) {
            std::uint32_t first = 0;
            for (auto length = static_cast<std::uint32_t>(sorted[slice].order.size()); length > 0;) {
                const std::uint32_t half = length / 2;
                // The slice number decides for equal keys here too. With a bound from slice 2, the
                // equal terms of slice 1 end the piece before and those of slice 3 belong to the
                // bound's own, so the pieces join without a gap or an overlap.
                if (after(bound, {slice, first + half})) {
                    first += half + 1;
                    length -= half + 1;
                } else {
                    length = half;
                }
            }
            starts[piece][slice] = first;
        }
    }
    for (std::uint32_t slice = 0; slice < sorted.size(); ++slice)
        starts[pieces][slice] = static_cast<std::uint32_t>(sorted[slice].order.size());
    // Given its full size first, so that the pieces can write their separate ranges at the same
    // time.
    m_order.resize(count);
    const auto mergePiece = [&](std::size_t piece) {
        std::vector<Next> heads;
        std::size_t at = 0;
        for (std::uint32_t slice = 0; slice < sorted.size(); ++slice) {
            // What the earlier pieces take from all slices is where this one starts to write:
            // starts of 100, 250 and 50 make it 400.
            at += starts[piece][slice];
            if (starts[piece][slice] < starts[piece + 1][slice])
                heads.push_back({slice, starts[piece][slice]});
        }
        std::ranges::make_heap(heads, after);
        while (!heads.empty()) {
            // The first term moves to the back, where its place is advanced. It then goes into the
            // heap again as its slice's next term, or is dropped when the slice has no more in
            // this piece.
            std::ranges::pop_heap(heads, after);
            Next& next = heads.back();
            m_order[at++] = {next.slice, sorted[next.slice].order[next.place].term};
            if (++next.place < starts[piece + 1][next.slice])
                std::ranges::push_heap(heads, after);
            else
                heads.pop_back();
        }
    };
    std::vector<std::future<void>> others;
    for (std::size_t piece = 1; piece < pieces; ++piece)
        others.push_back(std::async(std::launch::async, mergePiece, piece));
    mergePiece(0);
    for (std::future<void>& other : others)
        other.get();
}

std::string_view AlphabeticalTerms::column(Place place, std::size_t column) const
{
    return m_slices[place.slice].column(place.term, column);
}

// The view points into a slice's buffer, which an insert may move, so it mustn't be kept across
// one.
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

// Unlike text(), this doesn't check the index. A column that the list doesn't have gives 0.
std::size_t AlphabeticalTerms::characters(std::size_t index, std::size_t column) const
{
    // What doesn't continue a UTF-8 character begins one.
    return static_cast<std::size_t>(std::ranges::count_if(this->column(m_order[index], column),
                                                          [](char byte) { return (byte & 0xC0) != 0x80; }));
}

// An earlier answer serves only the same column and count. Though const, this may add to
// m_longest, so two threads mustn't call it at once.
std::vector<std::size_t> AlphabeticalTerms::longest(std::size_t column, std::size_t count) const
{
    const auto known = std::ranges::find_if(m_longest, [&](const Longest& longest) {
        return longest.column == column && longest.count == count;
    });
    std::vector<std::size_t> indexes;
    for (const Length& length : known != m_longest.end() ? known->lengths : longestOf(column, count))
        indexes.push_back(length.index);
    return indexes;
}

// The longest first, and of equal lengths the first in order. Each thread takes a piece of the order, whose
// longest its heap holds as it finds them, the one that would go last on top; a list of all two million
// lengths took longer to make than to count them.
const std::vector<AlphabeticalTerms::Length>& AlphabeticalTerms::longestOf(std::size_t column,
                                                                           std::size_t count) const
{
    constexpr std::size_t kPieces = 8;
    constexpr std::size_t kLeastPiece = 65'536;
    const auto inPiece = [&](std::size_t first, std::size_t end) {
        std::vector<Length> found;
        // One more than is kept, for the term that is pushed before the last one is popped.
        found.reserve(std::min(count, end - first) + 1);
        for (std::size_t index = first; index < end && count > 0; ++index) {
            const std::size_t length = characters(index, column);
            // Indexes ascend, so a later term of equal length would go after the one on top and
            // can be passed over. With a count of 2, lengths of 5, 9, 5 and 7 leave 9 and 7.
            if (found.size() == count && length <= found.front().characters)
                continue;
            found.push_back({length, index});
            std::ranges::push_heap(found, Length::Before);
            if (found.size() > count) {
                std::ranges::pop_heap(found, Length::Before);
                found.pop_back();
            }
        }
        return found;
    };
    const std::size_t pieces = std::clamp<std::size_t>(size() / kLeastPiece, 1, kPieces);
    std::vector<std::future<std::vector<Length>>> others;
    for (std::size_t piece = 1; piece < pieces; ++piece)
        others.push_back(
            std::async(std::launch::async, inPiece, size() * piece / pieces, size() * (piece + 1) / pieces));
    std::vector<Length> all = inPiece(0, size() / pieces);
    for (auto& other : others)
        std::ranges::copy(other.get(), std::back_inserter(all));
    // A term among the longest of the list is also among the longest of its piece, so the pieces'
    // finds are enough to choose from.
    std::ranges::sort(all, Length::Before);
    all.resize(std::min(all.size(), count));
    return m_longest.emplace_back(Longest{column, count, std::move(all)}).lengths;
}

// A binary search that needs the collator to order texts as it does their sort keys. If two of
// three terms come before the text, it looks at term 1, then at term 2, and gives 2; if all do, it
// gives size().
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

// The text goes to the end of the last slice, which may grow past kTerms, and only m_order says
// where it belongs. The index isn't compared with the neighbours: it must be one that keeps the
// order, as place() gives.
void AlphabeticalTerms::insert(std::size_t index, const Columns& columns)
{
    if (m_slices.empty())
        m_slices.emplace_back(m_columns);
    m_slices.back().add(columns);
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(index),
                   {static_cast<std::uint32_t>(m_slices.size() - 1),
                    static_cast<std::uint32_t>(m_slices.back().size() - 1)});
    for (Longest& longest : m_longest) {
        for (Length& length : longest.lengths)
            length.index += length.index >= index ? 1 : 0;
        // Counted through m_order, which must already hold the new term. With a count of 2,
        // lengths 9 and 7 at indexes 1 and 3 and a new 8 at index 1 become 9 at 2 and 8 at 1.
        const Length added{characters(index, longest.column), index};
        longest.lengths.insert(std::ranges::upper_bound(longest.lengths, added, Length::Before), added);
        if (longest.lengths.size() > longest.count)
            longest.lengths.pop_back();
    }
}

// The text stays in its slice; only its place in the order goes.
void AlphabeticalTerms::erase(std::size_t index)
{
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(index));
    // Those that follow the longest, which it might have been, are known only by counting them again.
    std::erase_if(m_longest, [&](const Longest& longest) {
        // A list shorter than its count holds every term, so it can lose one with nothing to take
        // its place.
        return longest.lengths.size() == longest.count &&
               std::ranges::find(longest.lengths, index, &Length::index) != longest.lengths.end();
    });
    for (Longest& longest : m_longest) {
        // Before the indexes move down, or the term after the erased one would take its index and
        // be removed as well.
        std::erase_if(longest.lengths, [&](const Length& length) { return length.index == index; });
        for (Length& length : longest.lengths)
            length.index -= length.index > index ? 1 : 0;
    }
}

} // namespace Engine
