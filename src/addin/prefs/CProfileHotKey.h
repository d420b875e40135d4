#pragma once

#include "citation/HotKey.h"

namespace Quillmark {

// A shortcut in the preferences, stored as its four numbers.
class CProfileHotKey {
public:
    constexpr CProfileHotKey(const char* key, HotKey fallback = {}) : m_key(key), m_default(fallback) {}

    HotKey value() const;
    // Only a change of character or modifiers is stored.
    void setValue(const HotKey& hotKey) const;
    HotKey GetDefault() const { return m_default; }

private:
    const char* m_key;
    HotKey m_default;
};

} // namespace Quillmark
