#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Engine {

// The sort keys of a list's works, by the works' index, kept in a few large blocks rather than in a string
// each: a million of them neither scatter over the heap nor break it up as batches of records come and go.
class SortKeys {
public:
    SortKeys() = default;
    explicit SortKeys(std::size_t count) : m_keys(count) {}

    bool empty() const { return m_keys.empty(); }
    std::span<const std::string_view> keys() const { return m_keys; }
    void set(std::size_t index, std::string_view key);

private:
    std::vector<std::string_view> m_keys;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockSize = 0; // Of the last block, unless a key was longer.
    std::span<char> m_room;      // What the last block has left.
};

} // namespace Engine
