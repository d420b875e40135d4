#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The most pages and PDFs that the search of one record fetches: pages that lead on to further pages without
// end leave the record with what was found by then. At the shipped pacing, that many of one site take
// a few minutes.
inline constexpr int kMostDownloads = 50;
// The most links that one page gives: many more than a record's search could try, so that those that it tried
// already or that the rules exclude leave enough; a page of endless links costs no more than these.
inline constexpr size_t kMostLinksOfAPage = 20 * kMostDownloads;

// A link that find full text follows, with the address of the query or page whose chain of links it belongs
// to, and what the rules found out about it.
struct FullTextUrl {
    FullTextUrl() = default;
    FullTextUrl(std::wstring url, std::wstring source, bool abstract, bool linkable)
        : m_strUrl(std::move(url)),
          m_strSourceUrl(std::move(source)),
          m_bAbstract(abstract),
          m_bLinkable(linkable)
    {
    }
    // Reached from `base`: its source and flags.
    FullTextUrl(std::wstring url, const FullTextUrl& base)
        : FullTextUrl(std::move(url), base.m_strSourceUrl, base.m_bAbstract, base.m_bLinkable)
    {
    }

    void Clear() { *this = {}; }

    std::wstring m_strUrl;
    std::wstring m_strSourceUrl;
    bool m_bAbstract = false; // Found on an abstract page.
    bool m_bLinkable = false; // May be recorded together with a PDF found through it.
};

// Links in order. Addresses compare exactly; sources and flags take no part. Lookups are hashed, since pages
// give many links.
class FullTextUrlList {
public:
    // Doesn't look for repeats; callers ask IsInList first.
    bool Insert(const FullTextUrl& link, bool atFront);
    // Past the end, `out` is cleared.
    bool Get(size_t index, FullTextUrl& out) const;
    bool Update(size_t index, const FullTextUrl& link);
    bool Remove(size_t index);
    // The first with that address.
    bool Remove(const std::wstring& address);
    bool IsInList(const std::wstring& address) const;
    void Clear();

    size_t size() const { return m_links.size(); }
    bool empty() const { return m_links.empty(); }
    const std::vector<FullTextUrl>& links() const { return m_links; }

private:
    void count(const std::wstring& address, int change);

    std::vector<FullTextUrl> m_links;
    std::unordered_map<std::wstring, int> m_counts;
};
