/*
 * Sorts keys by an external merge sort. Keys are copied into memory blocks until a run is full;
 * the run is then sorted, written out as index, length and bytes, and its memory given back. At
 * the end a single run is sorted where it lies, while several are merged through one reader each.
 * Every key has to be set before the order is taken, since that empties the object.
 */
#include "engine/format/SortKeys.h"

#include "engine/core/Guard.h"
#include "foundation/files/CSystemPath.h"

#include <algorithm>
#include <queue>

#include <unistd.h>

namespace Engine {
namespace {

// The keys of a run: few enough to be nothing beside the works, many enough that a million make few runs.
constexpr std::size_t kRunBytes = std::size_t{4} << 20;

// The key's first bytes as a number that orders as they do, those that it lacks as zeros.
std::uint64_t headOf(std::string_view key)
{
    // The first byte ends up highest: "ab" gives 0x6162000000000000. The cast to unsigned char
    // matches string_view, which also compares bytes as unsigned. "ab" and "ab" with a zero byte
    // after it share a head, so equal heads still need the full comparison.
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < sizeof head; ++i)
        head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0U);
    return head;
}

void append(std::string& bytes, std::uint32_t value)
{
    // The machine's own byte order will do, as Reader copies the bytes back into the same type.
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

// Reads a run's keys in their order, a block at a time.
class SortKeys::Reader {
public:
    Reader(const SortKeys& keys, const Run& run)
        : m_keys(keys), m_next(run.offset), m_end(run.offset + run.size)
    {
        // Loads the first key, so that a new reader is either done or ready to be compared.
        advance();
    }

    bool done() const { return m_done; }
    std::string_view key() const { return m_key; }
    std::uint32_t index() const { return m_index; }

    void advance()
    {
        std::uint32_t length = 0;
        // A run may end here, between two keys. Once an index has been read, its length and bytes
        // must follow, or the run is cut short and the merge fails.
        if (!read(&m_index, sizeof m_index)) {
            m_done = true;
            return;
        }
        Require(read(&length, sizeof length), Status::Failed);
        m_key.resize(length);
        Require(read(m_key.data(), length), Status::Failed);
    }

private:
    static constexpr std::int64_t kBlock = 64 << 10;

    bool read(void* to, std::size_t size)
    {
        auto* out = static_cast<char*>(to);
        // A key may straddle two blocks, so it is gathered in parts. For an empty key there is
        // nothing to gather, and that succeeds even at the run's end.
        while (size > 0) {
            if (m_start == m_block.size()) {
                if (m_next == m_end)
                    return false;
                // Stops at the run's end, as the next run's bytes may follow directly.
                m_block.resize(static_cast<std::size_t>(std::min(kBlock, m_end - m_next)));
                m_keys.readAt(m_next, m_block);
                m_next += std::ssize(m_block);
                m_start = 0;
            }
            const std::size_t taken = std::min(size, m_block.size() - m_start);
            std::copy_n(m_block.data() + m_start, taken, out);
            m_start += taken, out += taken, size -= taken;
        }
        return true;
    }

    const SortKeys& m_keys;
    std::int64_t m_next, m_end;
    std::string m_block;
    std::size_t m_start = 0;
    std::string m_key;
    std::uint32_t m_index = 0;
    bool m_done = false;
};

void SortKeys::set(std::size_t index, std::string_view key)
{
    constexpr std::size_t kFirstBlock = std::size_t{1} << 10, kLargestBlock = std::size_t{1} << 20;
    // The run is closed before the key that would overfill it, so a run exceeds kRunBytes only
    // when it has a single non-empty key that is longer than that by itself.
    if (m_runBytes > 0 && m_runBytes + key.size() > kRunBytes)
        setAsideRun();
    if (key.size() > m_room.size()) {
        // Blocks grow from 1 KB through 2 KB and 4 KB up to 1 MB. A longer key gets a block of its
        // own size, which leaves the doubling as it was.
        m_blockSize = m_blocks.empty() ? kFirstBlock : std::min(2 * m_blockSize, kLargestBlock);
        const std::size_t size = std::max(m_blockSize, key.size());
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_room = {m_blocks.back().get(), size};
    }
    std::ranges::copy(key, m_room.begin());
    m_held.push_back({headOf(key), m_room.data(), static_cast<std::uint32_t>(key.size()),
                      static_cast<std::uint32_t>(index)});
    m_room = m_room.subspan(key.size());
    m_runBytes += key.size();
}

void SortKeys::sortRun()
{
    const auto keyOf = [](const Held& held) { return std::string_view(held.key, held.length); };
    // The index settles equal keys, because std::ranges::sort doesn't keep their order by itself.
    std::ranges::sort(m_held, [&](const Held& a, const Held& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int order = keyOf(a).compare(keyOf(b));
        return order != 0 ? order < 0 : a.index < b.index;
    });
}

void SortKeys::setAsideRun()
{
    constexpr std::size_t kPiece = 256 << 10;
    sortRun();
    // Written a piece at a time, so that the run isn't held twice.
    Run run{.offset = -1};
    std::string piece;
    // The first piece gives the run its offset. The others must follow it directly, so nothing
    // else may be put until the run is complete.
    const auto putPiece = [&] {
        const std::int64_t offset = put(piece);
        if (run.offset < 0)
            run.offset = offset;
        run.size += std::ssize(piece);
        piece.clear();
    };
    for (const Held& held : m_held) {
        append(piece, held.index);
        append(piece, held.length);
        piece.append(held.key, held.length);
        if (piece.size() >= kPiece)
            putPiece();
    }
    if (!piece.empty() || run.offset < 0)
        putPiece();
    m_runs.push_back(run);
    // The held entries point into the blocks, so both go only now that the run is written.
    m_held.clear();
    m_blocks.clear();
    m_blockSize = 0;
    m_room = {};
    m_runBytes = 0;
}

std::int64_t SortKeys::put(std::string_view bytes)
{
    // The file is tried once. If it can't be opened, m_file stays null and every run goes to
    // m_setAside, so readAt finds them all in one place.
    if (!std::exchange(m_madeFile, true)) {
        auto file = std::make_unique<QTemporaryFile>(
            (CSystemPath(CSystemPath::user_temp) / "SortKeys-XXXXXX").qstring());
        if (file->open())
            m_file = std::move(file);
    }
    if (!m_file) {
        const auto offset = std::ssize(m_setAside);
        m_setAside += bytes;
        return offset;
    }
    const std::int64_t offset = m_file->pos();
    // Flushed because readAt uses pread on the handle, which doesn't see what QTemporaryFile still
    // buffers.
    RequireWritten(m_file->write(bytes.data(), std::ssize(bytes)) == std::ssize(bytes) && m_file->flush());
    return offset;
}

void SortKeys::readAt(std::int64_t offset, std::string& bytes) const
{
    if (!m_file) {
        bytes.assign(m_setAside, static_cast<std::size_t>(offset), bytes.size());
        return;
    }
    // pread may give fewer bytes than asked for, and the rest is then read from where it stopped.
    // The end of the file counts as a failure.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t read = ::pread(m_file->handle(), bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (read < 0 && errno == EINTR)
            continue;
        Require(read > 0, Status::Failed);
        done += static_cast<std::size_t>(read);
    }
}

std::vector<int> SortKeys::order()
{
    std::vector<int> order;
    order.reserve(m_count);
    if (m_runs.empty()) {
        sortRun();
        for (const Held& held : m_held)
            order.push_back(static_cast<int>(held.index));
        *this = {};
        return order;
    }
    if (!m_held.empty())
        setAsideRun();
    std::vector<Reader> readers;
    readers.reserve(m_runs.size());
    for (const Run& run : m_runs)
        readers.emplace_back(*this, run);
    // priority_queue puts the greatest on top, so the comparison is reversed to bring up the
    // smallest key and, among equals, the smallest index.
    const auto after = [](const Reader* a, const Reader* b) {
        const int order = a->key().compare(b->key());
        return order != 0 ? order > 0 : a->index() > b->index();
    };
    std::priority_queue<Reader*, std::vector<Reader*>, decltype(after)> next(after);
    for (Reader& reader : readers) {
        if (!reader.done())
            next.push(&reader);
    }
    while (!next.empty()) {
        Reader* reader = next.top();
        // A reader leaves the queue before it advances, since changing its key inside would break
        // the heap. Runs of a, c and of b come out as a, b, c.
        next.pop();
        order.push_back(static_cast<int>(reader->index()));
        reader->advance();
        if (!reader->done())
            next.push(reader);
    }
    // The readers refer to this object, so they go before it is reset.
    readers.clear();
    *this = {};
    return order;
}

} // namespace Engine
