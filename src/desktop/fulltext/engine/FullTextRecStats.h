#pragma once

#include "desktop/fulltext/rules/ScrapingRules.h"
#include "services/RecordId.h"

#include <ctime>
#include <set>
#include <string>

// What happened for one record, as XML for the session's statistics: its services, the downloads and
// redirects of each with their sizes and times, what the scraper matched, the errors, what was found and
// which links were left out.
class CFullTextRecStats {
public:
    enum StatsResultType { kUnknown = 0, kCancelled, kNotFound, kFoundPdf, kFoundUrl };
    enum StatsActionType { kNoAction = 0, kDownload, kRedirect, kLinksQuery, kOpenURLQuery };
    enum StatsErrorType {
        kNoError = 0,
        kRedirectRefused,
        kDownloadError,
        kUnexpectedLinks,
        kUnexpectedOpenURL
    };

    CFullTextRecStats();

    void ServiceStart(ScrapingRules::ServiceType service);
    void ServiceEnd();
    void ActionStart(StatsActionType action, const std::wstring& url);
    void SubActionStart(StatsActionType action, const std::wstring& url);
    void SubActionEnd(long size);
    void ActionEnd(long size);
    void ScraperStart(const std::wstring& url);
    void ScraperSignatureMatch(long id, const std::wstring& name, long pagesWithLinks, long links);
    int ScraperEnd();
    // Only the first result counts.
    void ServiceResult(StatsResultType result, ScrapingRules::ServiceType service, bool linkable,
                       const std::wstring& url);
    void FoundPDF(bool linkable, const std::wstring& url);
    void FoundURL(const std::wstring& url);
    void AddExcludedLink(const std::wstring& url);
    void LogError(StatsErrorType error, const std::wstring& description);

    StatsResultType result() const { return m_result; }
    // The "record-stats" element; its record number is -1 without a record, as for the task that fetches
    // the rules.
    std::string GetStatsText(int itemId, const RecordId& id) const;

    static const char* ServiceText(int service);

private:
    std::time_t m_recordStart;
    std::time_t m_serviceStart = 0, m_downloadStart = 0, m_subDownloadStart = 0;
    StatsResultType m_result = kUnknown;
    ScrapingRules::ServiceType m_service = ScrapingRules::kNoService;
    StatsActionType m_action = kNoAction;
    std::wstring m_currentUrl, m_scraperUrl;
    std::string m_searchServicesXml, m_serviceXml, m_downloadXml, m_scraperXml;
    std::string m_userResultsXml, m_foundPdfsXml, m_foundUrlsXml;
    long m_finalSize = 0, m_subDownloads = 0, m_errors = 0;
    long m_filterMatches = 0, m_pagesWithLinks = 0, m_links = 0;
    std::set<std::wstring> m_excluded;
};
