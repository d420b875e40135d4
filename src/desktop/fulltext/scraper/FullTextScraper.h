#pragma once

#include "desktop/fulltext/rules/FullTextUrl.h"
#include "desktop/fulltext/scraper/PageText.h"
#include "desktop/fulltext/scraper/ScraperTags.h"

#include <string>

// Finds links in the HTML of a page without building a tree: an anchor text is searched for, the start tag
// around it is found by walking back, the element and the elements around it are tested, and one attribute's
// value is copied out, then resolved against the page's address. Every search is in the page's small letters;
// values are copied from the page as it came, at the same positions.
//
// Positions are byte offsets into the page; a search that finds nothing leaves its position at the page's
// end.
class CFullTextScraper {
public:
    using Tags = std::vector<LinkSignatureTag>;
    using Containers = std::vector<LinkElementTags>;

    // Host and path (without its first "/") of an absolute address whose host is followed by "/".
    static bool SplitURL(const std::wstring& url, std::wstring& host, std::wstring& path);
    // Whether the text begins with a scheme and "://".
    static bool ContainsSchema(const std::wstring& text);
    static bool CombineURL(const std::wstring& base, const std::wstring& link, std::wstring& out);
    // The page's own "base" address, when its head gives exactly one absolute one.
    static void AdjustBaseUrl(std::wstring& base, const PageText& page);
    static bool ResolveRelativeUrl(std::wstring& link, const std::wstring& base, const PageText& page);
    static bool ResolveScrapedUrl(std::wstring& link, const std::wstring& base, const PageText& page);
    static bool DecodeHtmlEntities(std::wstring& text);
    static void TrimWhiteSpace(std::wstring& text);

    static bool GetAttributeFromTagAndSigs(const PageText& page, const std::wstring& base,
                                           const std::string& element, const std::string& attribute,
                                           const Tags& tags, const Containers& containers,
                                           std::wstring& value, size_t& position, bool resolve);
    static bool FindTagAttribLinks(const PageText& page, const FullTextUrl& pageUrl,
                                   const std::string& element, const std::string& attribute, const Tags& tags,
                                   const Containers& containers, FullTextUrlList& links, bool permitMultiple,
                                   bool resolve);
    // Exactly one distinct link.
    static bool FindUniqueTagAttrib(const PageText& page, const FullTextUrl& pageUrl,
                                    const std::string& element, const std::string& attribute,
                                    const Tags& tags, const Containers& containers, std::wstring& value,
                                    bool resolve);
    // Both attributes of one element, neither resolved.
    static bool GetAttributePairFromTagAndSigs(const PageText& page, const std::string& element,
                                               const std::string& first, const std::string& second,
                                               const Tags& tags, std::wstring& firstValue,
                                               std::wstring& secondValue, size_t& position);
    // The submission address of each form around an element that the tags find, the first `most` of them.
    static bool GetUrlsForForms(const PageText& page, const FullTextUrl& pageUrl, const std::string& element,
                                const std::string& attribute, const Tags& tags, FullTextUrlList& links,
                                size_t most);
    static bool GetUrlFromDelimitingStrings(const PageText& page, const std::wstring& base,
                                            const std::string& start, int startOffset, const std::string& end,
                                            int endOffset, std::wstring& value, size_t& position);
    static bool FindUniqueDelimitedString(const PageText& page, const std::wstring& base, const Tags& tags,
                                          const std::string& start, int startOffset, const std::string& end,
                                          int endOffset, std::wstring& value);
    static bool GetAllUrlsBetweenTags(const PageText& page, const FullTextUrl& pageUrl,
                                      const std::string& start, const std::string& end,
                                      const std::string& element, const std::string& attribute,
                                      FullTextUrlList& links);

    static bool MatchesContainerElements(const PageText& page, const Containers& containers, size_t position);
    static bool MatchesSigTags(const std::string& text, const Tags& tags, size_t from, size_t to,
                               size_t first);
};
