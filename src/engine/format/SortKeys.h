#pragma once

#include <QTemporaryFile>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The sort keys of a list's works, by the works' index, and the order that they give. They are sorted a run
// at a time as they come, and a long list's runs are set aside in a temporary file of the user's, to be
// merged, so that a million keys take no more memory than a run: otherwise they would be some 130 MB, held
// beside all of the works. Without such a file the runs stay in memory.
class SortKeys {
public:
    SortKeys() = default;
    explicit SortKeys(std::size_t count) : m_count(count) {}

    bool empty() const { return m_count == 0; }
    // Each index below the count once.
    void set(std::size_t index, std::string_view key);
    // The indexes in the order of their keys, those with the same key in their own order. It takes the keys.
    std::vector<int> order();

private:
    struct Held {
        std::uint64_t head = 0; // The key's first bytes, which settle most comparisons.
        const char* key = nullptr;
        std::uint32_t length = 0;
        std::uint32_t index = 0;
    };
    // Where a run lies, in the file or else in `m_setAside`.
    struct Run {
        std::int64_t offset = 0;
        std::int64_t size = 0;
    };
    class Reader;

    void setAsideRun();
    void sortRun();
    std::int64_t put(std::string_view bytes);
    void readAt(std::int64_t offset, std::string& bytes) const;

    std::size_t m_count = 0;
    // The run's keys lie in blocks, each twice the last, so that a short list takes little, and none moves.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockSize = 0; // Of the last block, unless a key was longer.
    std::span<char> m_room;      // What the last block has left.
    std::size_t m_runBytes = 0;
    std::vector<Held> m_held;
    std::vector<Run> m_runs;
    bool m_madeFile = false;
    std::unique_ptr<QTemporaryFile> m_file;
    std::string m_setAside;
};

} // namespace Engine
