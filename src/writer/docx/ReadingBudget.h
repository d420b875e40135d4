#pragma once

#include <cstddef>

namespace Writer {

// What reading one document may make of its parts, counted as their trees are made: for each element what
// the tree and the story make of it at most, for each byte of text what its copies take. A document of some
// thousands of pages takes a fraction of it; a part within the largest that is read can hold tens of millions
// of elements of a few bytes each, and a document made of them would take many gigabytes.
class ReadingBudget {
public:
    static constexpr std::size_t kMostBytes = std::size_t(3) << 29; // 1.5 GB
    static constexpr std::size_t kElementBytes = 512;
    static constexpr std::size_t kTextByteBytes = 8;

    // False, and nothing more taken, once it is spent.
    bool take(std::size_t bytes)
    {
        if (bytes > m_left)
            return false;
        m_left -= bytes;
        return true;
    }
    void giveBack(std::size_t bytes) { m_left += bytes; }

private:
    std::size_t m_left = kMostBytes;
};

} // namespace Writer
