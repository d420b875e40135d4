#pragma once

#include "desktop/fulltext/rules/FullTextUrl.h"
#include "desktop/fulltext/rules/SigFilter.h"
#include "desktop/fulltext/scraper/ScraperTags.h"

#include <memory>
#include <string>
#include <vector>

class DomainAccessRules;
class PageText;

// What a signature hands the links it finds to: the search of one record.
class ILinkCollector {
public:
    // Page links go to the front in their own order, PDF links to the end.
    virtual bool AddCandidateLinks(const FullTextUrlList& links, bool keepOrderAtFront) = 0;
    virtual bool AddCandidatePdfLinks(const FullTextUrlList& links, bool keepOrderAtFront) = 0;
    // Asks again for the page being scraped, once for each host.
    virtual bool AddRetryLink() = 0;

protected:
    ~ILinkCollector() = default;
};

// Recognises a kind of page by its filter and finds the links to the full text (or to an abstract page) in
// it by its scraping rule, of one of eight kinds.
class LinkSignature {
public:
    enum Kind {
        kElementAttribute = 1,
        kElementAttributeUrlarg,
        kElementPrefixedAttribute,
        kElementDelimitedAttribute,
        kSingleDelimited,
        kMultipleDelimited,
        kSubelementSubattribute,
        kForm,
    };
    enum ContentType { kPdf = 1, kHtml = 2 };
    enum SessionEnd { kOther = 0, kContinue = 1, kOnGotLinks = 2, kOnGotRetry = 3 };

    struct Properties {
        bool abstractRole = false;
        ContentType contentType = kHtml;
        SessionEnd sessionEnd = kContinue;
        bool linkableAbstract = false;
        bool useScrapedLinks = true;
        bool autoRetry = false;
        bool permitMultipleLinks = false;
    };

    struct LinkStats {
        int id = 0;
        std::wstring name;
        int filterMatches = 0, pagesWithLinks = 0, links = 0;
    };

    // Null, with nothing written to `order`, when the element isn't a signature that loads.
    static std::unique_ptr<LinkSignature> Load(const CElement& signature, long& order);

    bool MatchesFilter(const std::wstring& url, const PageText& page, const DomainAccessRules& rules) const;
    // Whether the rule found what it looks for; `count` is how many links.
    bool Apply(ILinkCollector& collector, const PageText& page, const FullTextUrl& pageUrl, int& count) const;
    // True without a retry to ask for.
    bool AutoRetryUrl(ILinkCollector& collector, int& count) const;

    int id() const { return m_id; }
    const std::wstring& name() const { return m_name; }
    const Properties& properties() const { return m_properties; }
    LinkStats& stats() const { return m_stats; }

private:
    bool ApplyScrapedLinks(ILinkCollector& collector, const FullTextUrlList& links, int& count) const;
    bool ApplyScrapedLink(ILinkCollector& collector, const FullTextUrl& pageUrl, const std::wstring& link,
                          int& count) const;
    // The value of a link's query argument `m_urlArg`.
    bool ExtractUrlArg(const std::wstring& link, std::wstring& value) const;

    int m_id = 0;
    std::wstring m_name;
    std::unique_ptr<FFTSigFilter> m_filter;
    Properties m_properties;
    mutable LinkStats m_stats;

    Kind m_kind = kElementAttribute;
    std::string m_element, m_attribute; // Windows-1252.
    std::string m_prefixDelimiter, m_suffixDelimiter;
    std::string m_urlArg;
    std::string m_subElement, m_subAttribute;
    std::string m_startTag, m_endTag;
    int m_startOffset = 0, m_endOffset = 0;
    LinkRuleTags m_tags;
    std::vector<LinkSignatureTag> m_subTags;
};

// The signatures of the rules, in their order.
class LinkSignatures {
public:
    bool Init(const CXMLTree& tree);
    const std::vector<std::unique_ptr<LinkSignature>>& all() const { return m_signatures; }

    // Each signature's counters, and the same summed by families of ten ids; then the counters start again.
    void GenerateLogStats(std::string& signatures, std::string& families) const;

private:
    std::vector<std::unique_ptr<LinkSignature>> m_signatures;
};
