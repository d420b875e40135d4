#pragma once

#include "desktop/fulltext/rules/RuleParts.h"
#include "foundation/xml/CXMLTree.h"

#include <set>
#include <string>
#include <vector>

// The PubMed section of the rules: how ELink and ESearch queries are made, and how their replies are read.
class PubmedRules {
public:
    // One way of reading an ELink reply.
    struct ElinkReplyRule {
        std::wstring query;
        std::set<std::wstring> urlNames, attributeNames, idUrlSetNames, idNames, objUrlNames;
        std::set<std::wstring> fullTextTexts, pdfTexts, preferenceTexts;

        bool Init(const CElement& linkType);
        bool IsValid() const;
    };

    struct EsearchQuery {
        std::wstring booleanAnd, booleanOr, parenOpen, parenClose;
        std::wstring pmidTag, firstAuthorTag, yearTag, journalTag, volumeTag, issueTag, startPageTag;

        // All values are taken as they are; an empty one is absent. Empty when a required one is missing.
        std::wstring MakePmidSubquery(const std::wstring& pmid, const std::wstring& startPage,
                                      const std::wstring& firstAuthor, const std::wstring& year,
                                      const std::wstring& volume, const std::wstring& issue,
                                      const UrlQueryTemplate& query) const;
        std::wstring MakePlainSubquery(const std::wstring& firstAuthor, const std::wstring& issn,
                                       const std::wstring& journal, const std::wstring& volume,
                                       const std::wstring& issue, const std::wstring& startPage,
                                       const std::wstring& year, const UrlQueryTemplate& query) const;
        void AppendParamToQuery(std::wstring& query, const std::wstring& value, const std::wstring& tag,
                                bool withAnd) const;
    };

    bool Init(const CXMLTree& tree);
    static std::wstring MakeElinkSubquery(const std::wstring& pmid) { return pmid; }

    int batchSize = 0;
    UrlQueryTemplate elink;
    std::set<std::wstring> pubmedCentralHosts, pmidHosts;
    std::vector<ElinkReplyRule> elinkRules;
    UrlQueryTemplate esearch;
    EsearchQuery terms;
    std::wstring countQuery, pmidQuery;
};
