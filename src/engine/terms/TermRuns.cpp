#include "engine/terms/TermRuns.h"

#include "engine/core/Guard.h"

#include <cstring>
#include <queue>
#include <string>

namespace Engine {

namespace {

// Of each term: the sizes of its key and its text, then their bytes.
using Sizes = std::array<std::uint32_t, 2>;

constexpr std::size_t kReadSize = 64 * 1024;

} // namespace

// Reads one run a buffer at a time, from a file that the readers of the other runs share.
class TermRuns::Reader {
public:
    Reader(std::FILE* file, Run run) : m_file(file), m_next(run.start), m_end(run.end) {}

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
        return true;
    }
    std::string_view key() const { return m_key; }
    std::string_view text() const { return m_text; }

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
};

void TermRuns::add(Pairs run)
{
    if (!m_file) {
        m_folder = std::make_unique<CTemporaryFolder>();
        const CPath path = *m_folder / "terms";
        m_file.reset(path.empty() ? nullptr : std::fopen(path.utf8().c_str(), "w+be"));
        RequireWritten(m_file != nullptr);
        std::setvbuf(m_file.get(), nullptr, _IOFBF, kReadSize);
    }
    Require(fseeko(m_file.get(), 0, SEEK_END) == 0, Status::Failed);
    Run added{ftello(m_file.get()), 0};
    for (const auto& [key, text] : run) {
        const Sizes sizes = {static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(text.size())};
        RequireWritten(std::fwrite(sizes.data(), sizeof sizes, 1, m_file.get()) == 1 &&
                       std::fwrite(key.data(), 1, key.size(), m_file.get()) == key.size() &&
                       std::fwrite(text.data(), 1, text.size(), m_file.get()) == text.size());
    }
    RequireWritten(std::fflush(m_file.get()) == 0);
    added.end = ftello(m_file.get());
    m_runs.push_back(added);
}

void TermRuns::merge(std::size_t slice, const std::function<void(Pairs)>& take)
{
    std::vector<Reader> readers;
    readers.reserve(m_runs.size());
    for (const Run& run : m_runs)
        readers.emplace_back(m_file.get(), run);
    // The least key on top, and of equal keys that of the earliest run.
    const auto after = [&readers](std::size_t a, std::size_t b) {
        const int order = readers[a].key().compare(readers[b].key());
        return order != 0 ? order > 0 : a > b;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(after)> next(after);
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (readers[i].next())
            next.push(i);
    }

    // The slice's bytes, and where each term's lie in them: a start, a key size and a text size.
    std::string bytes;
    std::vector<std::array<std::size_t, 3>> terms;
    std::vector<std::array<std::string_view, 2>> pairs;
    const auto handOver = [&] {
        pairs.clear();
        for (const auto& [start, keySize, textSize] : terms)
            pairs.push_back({std::string_view(bytes).substr(start, keySize),
                             std::string_view(bytes).substr(start + keySize, textSize)});
        take(pairs);
        bytes.clear();
        terms.clear();
    };
    std::string last; // The key handed over last, which later runs may have as well.
    bool any = false;
    while (!next.empty()) {
        const std::size_t top = next.top();
        next.pop();
        Reader& reader = readers[top];
        if (!any || reader.key() != last) {
            any = true;
            last = reader.key();
            terms.push_back({bytes.size(), reader.key().size(), reader.text().size()});
            bytes.append(reader.key()).append(reader.text());
            if (terms.size() >= slice)
                handOver();
        }
        if (reader.next())
            next.push(top);
    }
    if (!terms.empty())
        handOver();
}

} // namespace Engine
