#include "engine/format/SortKeys.h"

#include <algorithm>

namespace Engine {

void SortKeys::set(std::size_t index, std::string_view key)
{
    // Each block twice the last, so that a short list takes little and a long one few blocks.
    constexpr std::size_t kFirstBlock = std::size_t{1} << 10, kLargestBlock = std::size_t{1} << 20;
    if (key.size() > m_room.size()) {
        m_blockSize = m_blocks.empty() ? kFirstBlock : std::min(2 * m_blockSize, kLargestBlock);
        const std::size_t size = std::max(m_blockSize, key.size());
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_room = {m_blocks.back().get(), size};
    }
    std::ranges::copy(key, m_room.begin());
    m_keys[index] = {m_room.data(), key.size()};
    m_room = m_room.subspan(key.size());
}

} // namespace Engine
