/*
 * Keeps links in a vector for their order, with a count for each address in a hash map beside it,
 * changed together with the vector.
 */
#include "desktop/fulltext/rules/FullTextUrl.h"

void FullTextUrlList::count(const std::wstring& address, int change)
{
    // An address inserted twice stays known after one removal, when its count is 1. At 0 the entry
    // must go, since IsInList asks only whether one exists.
    if ((m_counts[address] += change) <= 0)
        m_counts.erase(address);
}

bool FullTextUrlList::Insert(const FullTextUrl& link, bool atFront)
{
    m_links.insert(atFront ? m_links.begin() : m_links.end(), link);
    count(link.m_strUrl, 1);
    return true;
}

bool FullTextUrlList::Get(size_t index, FullTextUrl& out) const
{
    if (index >= m_links.size()) {
        out.Clear();
        return false;
    }
    out = m_links[index];
    return true;
}

bool FullTextUrlList::Update(size_t index, const FullTextUrl& link)
{
    if (index >= m_links.size())
        return false;
    count(m_links[index].m_strUrl, -1);
    m_links[index] = link;
    count(link.m_strUrl, 1);
    return true;
}

bool FullTextUrlList::Remove(size_t index)
{
    if (index >= m_links.size())
        return false;
    // Counted off before the erase, which destroys the address.
    count(m_links[index].m_strUrl, -1);
    m_links.erase(m_links.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool FullTextUrlList::Remove(const std::wstring& address)
{
    if (!IsInList(address))
        return false;
    for (size_t i = 0; i < m_links.size(); ++i) {
        if (m_links[i].m_strUrl == address)
            return Remove(i);
    }
    return false;
}

bool FullTextUrlList::IsInList(const std::wstring& address) const
{
    // An empty address is never reported, even if one was inserted.
    return !address.empty() && m_counts.contains(address);
}

void FullTextUrlList::Clear()
{
    m_links.clear();
    m_counts.clear();
}
