#pragma once

#include "desktop/fulltext/rules/FullTextUrl.h"
#include "desktop/fulltext/rules/SigFilter.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class DomainAccessRules;

// Where the OpenURL rules put the links they read in a resolver's answer.
class IOpenURLCollector {
public:
    virtual bool AddCandidateLink(const FullTextUrl& link) = 0;
    virtual bool AddCandidatePdfLink(const FullTextUrl& link) = 0;

protected:
    ~IOpenURLCollector() = default;
};

// The OpenURL section of the rules: how the query of an OpenURL link is rewritten for a kind of resolver, how
// its answer is recognised, and which XPath queries take the links out of it; and the resolvers that aren't
// asked at all.
class FFTOpenURLRules {
public:
    struct ServiceParams {
        std::wstring percentEncodedChars, queryStartTag, queryEndTag;
    };

    // The working copy of one link and its query.
    class QueryUrl {
    public:
        QueryUrl(std::wstring link, const ServiceParams& params);
        const std::wstring& decoded() const { return m_decoded; }
        const std::wstring& lowerDecoded() const { return m_lowerDecoded; }
        const std::wstring& query() const { return m_query; }
        void ResetQuery(std::wstring query);
        // Positions count characters of the decoded query.
        bool Adjust(size_t start, size_t end, bool remove, const std::wstring& before,
                    const std::wstring& after);
        std::wstring GetUrl() const;

    private:
        std::wstring m_link;
        size_t m_start = 0, m_end = 0;
        std::wstring m_query, m_decoded, m_lowerDecoded;
        const ServiceParams* m_params;
    };

    struct AdjustmentItem {
        bool seekToEnd = false;
        std::wstring search, before, after;
        bool remove = false;

        bool Adjust(QueryUrl& url) const;
    };

    struct QueryHandler {
        std::vector<AdjustmentItem> items;
        std::shared_ptr<const FFTSigFilter> filter;
    };

    struct ResponseHandler {
        bool pdfPriority = false;
        std::wstring testQuery, testResult, linksQuery;
        std::shared_ptr<const FFTSigFilter> filter;
    };

    struct Resolver {
        int id = 0;
        std::wstring name;
        std::vector<QueryHandler> queries;
        std::vector<ResponseHandler> responses;
    };

    bool Init(const CXMLTree& tree);
    // Rewrites the link's query for the first resolver handler that applies; false leaves it as it was.
    bool AdjustQueryArgs(std::wstring& link, const DomainAccessRules& rules) const;
    // Reads a resolver's answer; false when no resolver knows the page, so that it is scraped as HTML.
    bool GetCandidateLinks(IOpenURLCollector& collector, const std::wstring& pageUrl,
                           const class PageText& page, const DomainAccessRules& rules) const;
    // `address` in small letters.
    bool IsExcludedResolver(const std::wstring& address) const;

    const std::vector<Resolver>& resolvers() const { return m_resolvers; }

private:
    ServiceParams m_params;
    std::vector<Resolver> m_resolvers;
    std::set<std::wstring> m_excluded;
};
