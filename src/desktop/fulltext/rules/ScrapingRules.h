#pragma once

#include "desktop/fulltext/rules/FullTextUrl.h"
#include "desktop/fulltext/rules/LinkSignatures.h"
#include "desktop/fulltext/rules/OpenURLRules.h"
#include "desktop/fulltext/rules/PubmedRules.h"
#include "desktop/fulltext/rules/RuleParts.h"
#include "foundation/files/CPath.h"
#include "foundation/xml/CXMLTree.h"

#include <vector>

// What find full text does, read from the rules document (content/fulltext/FullTextRules.xml, whose comments
// describe it): the services and their order, how often each domain may be asked, how DOI and PubMed queries
// are made and read, OpenURL resolvers, and the signatures that find links in pages. Loaded once, then only
// read.
class ScrapingRules {
public:
    enum ServiceType {
        kNoService = 0,
        kCIXLinks = 1,
        kOpenURL = 2,
        kPubMedELink = 3,
        kPubMedPmid = 4,
        kPubMedPlain = 5,
        kDOI = 6,
        kGetSignatures = 7, // Only the task that fetches the rules has it.
    };

    using UrlQueryTemplate = ::UrlQueryTemplate;
    using QueryFrequency = ::QueryFrequency;
    using DomainAccessRules = ::DomainAccessRules;

    struct DoiRules {
        UrlQueryTemplate query;
        std::vector<std::wstring> leadingLabels, trailingLabels;

        bool Init(const CXMLTree& tree);
    };

    ScrapingRules() = default;
    virtual ~ScrapingRules() = default;
    ScrapingRules(const ScrapingRules&) = delete;
    ScrapingRules& operator=(const ScrapingRules&) = delete;

    // The largest document that is read. Its tree takes up to 40 times its size, and it is read on the
    // window's thread: 48 MB, as much as the links service may answer, took 2 GB and 4.5 s. A source
    // larger than this gives way to the next. The shipped document is a few kilobytes.
    static constexpr size_t kMostBytes = size_t(8) << 20;

    // From the first source that loads whole: FullTextRules.7.xml in the data folder, the Base64 text that
    // the links service gave, the shipped document.
    bool Init(const std::string& base64);
    bool InitFromFile(const CPath& file);
    bool InitFromBase64(const std::string& base64);
    bool InitFromTree(const CXMLTree& tree);

    // Where the rules are looked for.
    static CPath LocalRulesFile();
    static CPath ShippedRulesFile();

    PubmedRules pubmed;
    DoiRules doi;
    FFTOpenURLRules openurl;
    std::vector<ServiceType> services;
    DomainAccessRules domainAccess;
    LinkSignatures signatures;

private:
    bool InitServices(const CXMLTree& tree);
};
