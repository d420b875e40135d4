#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

struct SourceRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where in the source each character of a text is written, in the order of the text. Most characters are
// written one after the other, each in as many bytes as the one before, so they are kept as runs of those: a
// paragraph of plain text is one.
class SourcePlaces {
public:
    // Answers the bytes that it holds more for it.
    std::size_t push_back(SourceRange place);
    // The last character's place now ends at `end`; answers as push_back does.
    std::size_t extendLast(std::size_t end);
    void shift(std::size_t offset);
    void shrink_to_fit() { m_runs.shrink_to_fit(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    SourceRange operator[](std::size_t index) const;
    SourceRange back() const { return (*this)[m_size - 1]; }
    std::size_t bytes() const { return m_runs.capacity() * sizeof(Run); }

private:
    struct Run {
        std::size_t begin;
        std::uint32_t first; // The index of its first character.
        std::uint32_t width; // In bytes of the source, the same for each of its characters.
    };

    std::vector<Run> m_runs;
    std::uint32_t m_size = 0;
};

} // namespace Engine
