#include "addin/prefs/CRecentStringList.h"

void CRecentStringList::Add(std::wstring text)
{
    std::erase(m_entries, text);
    m_entries.insert(m_entries.begin(), std::move(text));
    tidy();
}

void CRecentStringList::Remove(std::size_t index)
{
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CRecentStringList::ReadList()
{
    m_entries = m_stored.value();
    tidy();
}

void CRecentStringList::tidy()
{
    std::erase(m_entries, std::wstring());
    if (m_entries.size() > m_max)
        m_entries.resize(m_max);
}
