#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// A set of wide hashes, as the duplicate keys of an import's records, in one table of slots of 16 bytes,
// where a set gives each key a node of its own, which a look-up reads after the bucket that leads to it.
class KeyHashSet {
public:
    // Of which the first word is spread as a good hash's is.
    using Key = std::array<std::uint64_t, 2>;

    bool contains(const Key& key) const;
    void insert(const Key& key);
    void reserve(std::size_t count);

private:
    // Where the key is, or the empty slot where it would go.
    std::size_t slotOf(const Key& key) const;

    std::vector<Key> m_slots; // A power of two of them, none more than three quarters full.
    std::size_t m_count = 0;
    bool m_hasEmpty = false; // Whether the key that marks an empty slot, all zeros, is in the set.
};

} // namespace Engine
