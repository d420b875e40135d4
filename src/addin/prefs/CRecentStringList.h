#pragma once

#include "foundation/prefs/TypedPreferences.h"

// A short list of texts in the preferences, the newest first.
class CRecentStringList {
public:
    // The key has to outlive the list.
    CRecentStringList(const char* key, std::size_t max) : m_stored(key), m_max(max) {}

    const std::vector<std::wstring>& entries() const { return m_entries; }
    // One that is there already moves to the front; from a full list the oldest falls off.
    void Add(std::wstring text);
    void Remove(std::size_t index);

    void ReadList();
    void WriteList() { m_stored = m_entries; }

private:
    void tidy();

    Common::CPrefStringList m_stored;
    std::size_t m_max;
    std::vector<std::wstring> m_entries;
};
