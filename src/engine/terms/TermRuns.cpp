#include "engine/terms/TermRuns.h"

#include "engine/core/Guard.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <future>
#include <string>

namespace Engine {

namespace {

// Of each term: the sizes of its key and its text, and its rank, then their bytes.
using Sizes = std::array<std::uint32_t, 3>;

constexpr std::size_t kReadSize = 64 * 1024;
// Of a key and its text, more than most take.
constexpr std::size_t kBytesOfTerm = 64;

// Reads one run a buffer at a time, from a file that the readers of the other runs share.
class Reader {
public:
    Reader(std::FILE* file, std::pair<std::int64_t, std::int64_t> run)
        : m_file(file), m_next(run.first), m_end(run.second)
    {
        m_buffer.reserve(2 * kReadSize); // What is left of a read and the next.
    }

    // False at the end of the run.
    bool next()
    {
        m_offset += m_size;
        m_size = 0;
        if (!fill(sizeof(Sizes)))
            return false;
        Sizes sizes;
        std::memcpy(sizes.data(), m_buffer.data() + m_offset, sizeof sizes);
        m_size = sizeof sizes + sizes[0] + sizes[1];
        Require(fill(m_size), Status::Failed);
        m_key = {m_buffer.data() + m_offset + sizeof sizes, sizes[0]};
        m_text = {m_key.data() + sizes[0], sizes[1]};
        m_rank = sizes[2];
        m_head = 0;
        m_key.copy(reinterpret_cast<char*>(&m_head), sizeof m_head);
        m_head = qFromBigEndian(m_head);
        return true;
    }
    std::string_view key() const { return m_key; }
    std::string_view text() const { return m_text; }
    std::uint32_t rank() const { return m_rank; }
    // The first bytes of the key, which settle most comparisons.
    std::uint64_t head() const { return m_head; }

private:
    // That `size` bytes from the offset are in the buffer, unless the run ends first.
    bool fill(std::size_t size)
    {
        if (m_buffer.size() - m_offset >= size)
            return true;
        if (m_next == m_end)
            return false;
        m_buffer.erase(0, m_offset);
        m_offset = 0;
        const std::size_t kept = m_buffer.size();
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(m_end - m_next, std::max(kReadSize, size - kept)));
        m_buffer.resize(kept + count);
        Require(fseeko(m_file, m_next, SEEK_SET) == 0 &&
                    std::fread(m_buffer.data() + kept, 1, count, m_file) == count,
                Status::Failed);
        m_next += static_cast<std::int64_t>(count);
        return m_buffer.size() >= size;
    }

    std::FILE* m_file;
    std::int64_t m_next, m_end;
    std::string m_buffer;
    std::size_t m_offset = 0, m_size = 0;
    std::string_view m_key, m_text;
    std::uint64_t m_head = 0;
    std::uint32_t m_rank = 0;
};

// Merged terms: their bytes, and where each term's lie in them.
struct Slice {
    std::string bytes;
    std::vector<std::array<std::size_t, 3>> terms; // A start, a key size and a text size.

    std::vector<std::array<std::string_view, 2>> pairs() const
    {
        std::vector<std::array<std::string_view, 2>> pairs;
        pairs.reserve(terms.size());
        for (const auto& [start, keySize, textSize] : terms)
            pairs.push_back({std::string_view(bytes).substr(start, keySize),
                             std::string_view(bytes).substr(start + keySize, textSize)});
        return pairs;
    }
};

// Takes the least key of all runs, and of equal keys that of the lowest rank, then of the earliest run.
class Merger {
public:
    Merger(std::FILE* file, std::span<const std::pair<std::int64_t, std::int64_t>> runs)
    {
        m_readers.reserve(runs.size());
        for (const auto& run : runs) {
            if (m_readers.emplace_back(file, run).next())
                push(m_readers.size() - 1);
        }
    }

    // With the next keys, at most `size`; with none once all are taken.
    void fill(Slice& slice, std::size_t size)
    {
        slice.bytes.clear();
        slice.terms.clear();
        while (!m_heap.empty() && slice.terms.size() < size) {
            std::ranges::pop_heap(m_heap, [this](std::size_t a, std::size_t b) { return after(a, b); });
            const std::size_t top = m_heap.back();
            m_heap.pop_back();
            Reader& reader = m_readers[top];
            if (!m_any || reader.key() != m_last) {
                m_any = true;
                m_last = reader.key();
                slice.terms.push_back({slice.bytes.size(), reader.key().size(), reader.text().size()});
                slice.bytes.append(reader.key()).append(reader.text());
            }
            if (reader.next())
                push(top);
        }
    }

private:
    // The order of a heap with the least on top.
    bool after(std::size_t a, std::size_t b) const
    {
        const Reader &first = m_readers[a], &second = m_readers[b];
        if (first.head() != second.head())
            return first.head() > second.head();
        const int order = first.key().compare(second.key());
        if (order != 0)
            return order > 0;
        return first.rank() != second.rank() ? first.rank() > second.rank() : a > b;
    }
    void push(std::size_t reader)
    {
        m_heap.push_back(reader);
        std::ranges::push_heap(m_heap, [this](std::size_t a, std::size_t b) { return after(a, b); });
    }

    std::vector<Reader> m_readers;
    std::vector<std::size_t> m_heap;
    std::string m_last; // The key taken last, which later runs may have as well.
    bool m_any = false;
};

} // namespace

void TermRuns::add(Pairs run, std::span<const std::uint32_t> ranks)
{
    if (!m_file) {
        m_folder = std::make_unique<CTemporaryFolder>();
        const CPath path = *m_folder / "terms";
        m_file.reset(path.empty() ? nullptr : std::fopen(path.utf8().c_str(), "w+be"));
        RequireWritten(m_file != nullptr);
        std::setvbuf(m_file.get(), nullptr, _IOFBF, kReadSize);
    }
    Require(fseeko(m_file.get(), 0, SEEK_END) == 0, Status::Failed);
    const std::int64_t start = ftello(m_file.get());
    // Written a buffer at a time, where three writes for each term took the stream's lock three times.
    std::string buffer;
    buffer.reserve(kReadSize + sizeof(Sizes) + kBytesOfTerm);
    const auto write = [&] {
        RequireWritten(std::fwrite(buffer.data(), 1, buffer.size(), m_file.get()) == buffer.size());
        buffer.clear();
    };
    for (std::size_t i = 0; i < run.size(); ++i) {
        const auto& [key, text] = run[i];
        const Sizes sizes = {static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(text.size()),
                             ranks.empty() ? 0 : ranks[i]};
        buffer.append(reinterpret_cast<const char*>(sizes.data()), sizeof sizes).append(key).append(text);
        if (buffer.size() >= kReadSize)
            write();
    }
    write();
    RequireWritten(std::fflush(m_file.get()) == 0);
    m_runs.emplace_back(start, ftello(m_file.get()));
}

void TermRuns::merge(std::size_t slice, const std::function<void(Pairs)>& take)
{
    Merger merger(m_file.get(), m_runs);
    // While `take` has one slice, the next is merged on a thread of its own, into the slices of this thread:
    // what that thread allocated would stay with it after it had ended.
    std::array<Slice, 2> slices;
    for (Slice& each : slices) {
        each.terms.reserve(slice);
        each.bytes.reserve(slice * kBytesOfTerm);
    }
    merger.fill(slices[0], slice);
    for (std::size_t current = 0; !slices[current].terms.empty(); current ^= 1) {
        Slice& next = slices[current ^ 1];
        auto coming = std::async(std::launch::async, [&merger, &next, slice] { merger.fill(next, slice); });
        take(slices[current].pairs());
        coming.get();
    }
}

} // namespace Engine
