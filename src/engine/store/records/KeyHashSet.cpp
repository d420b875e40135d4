/*
 * Looks keys up by linear probing in one flat table, which an insertion grows beforehand, so that
 * a probe ends at its key or at an empty slot.
 */
#include "engine/store/records/KeyHashSet.h"

#include <bit>

namespace Engine {

namespace {

constexpr KeyHashSet::Key kEmpty{};
constexpr std::size_t kFewestSlots = 1024;

} // namespace

bool KeyHashSet::contains(const Key& key) const
{
    if (key == kEmpty)
        return m_hasEmpty;
    return !m_slots.empty() && m_slots[slotOf(key)] == key;
}

void KeyHashSet::insert(const Key& key)
{
    if (key == kEmpty) {
        m_hasEmpty = true;
        return;
    }
    // Before the slot is sought, since growing moves the keys and a first insertion has no table
    // yet.
    reserve(m_count + 1);
    Key& slot = m_slots[slotOf(key)];
    if (slot == kEmpty) {
        slot = key;
        ++m_count;
    }
}

void KeyHashSet::reserve(std::size_t count)
{
    if (count * 4 <= m_slots.size() * 3)
        return;
    // The 769th key finds 1024 slots too few, as 3076 exceeds 3072, and 1026 then rounds up to
    // 2048.
    std::vector<Key> old(std::bit_ceil(std::max(kFewestSlots, count * 4 / 3 + 1)));
    std::swap(old, m_slots);
    for (const Key& key : old) {
        if (key != kEmpty)
            m_slots[slotOf(key)] = key;
    }
}

std::size_t KeyHashSet::slotOf(const Key& key) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = key[0] & mask;
    while (m_slots[slot] != kEmpty && m_slots[slot] != key)
        slot = (slot + 1) & mask;
    return slot;
}

} // namespace Engine
