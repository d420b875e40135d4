/*
 * Collects one record's statistics as XML fragments, built from the inside out. Each start call
 * notes the time, and the matching end call wraps what has gathered below it in an element, adds
 * that to the next level's string and empties its own. Sub-downloads go into a download, downloads
 * and scraper sessions into a search service, and GetStatsText puts the services and results
 * together. Inner steps must therefore end before outer ones, or their XML lands in a later
 * element. A start time of 0 marks a step that isn't running.
 */
#include "desktop/fulltext/engine/FullTextRecStats.h"

#include "desktop/fulltext/scraper/LinkText.h"
#include "foundation/xml/CXmlWriter.h"

namespace {

const char* ResultText(int result)
{
    // The value itself is the index, so the order of the texts must follow the result type; the
    // test below keeps other values from reading past the table. The tables for actions, errors
    // and services work the same way.
    static const char* const texts[] = {"Unknown", "Cancelled", "Not Found", "Found PDF", "Found URL"};
    return result >= 0 && result <= 4 ? texts[result] : "[unrecognized]";
}

const char* ActionText(int action)
{
    static const char* const texts[] = {"Unknown Action Type", "Download       ", "HTTP Redirect  ",
                                        "CIX Links Query", "OpenURL Query  "};
    return action >= 0 && action <= 4 ? texts[action] : "[unrecognized] ";
}

// A std::string, unlike its neighbours, because LogError appends to it.
std::string ErrorText(int error)
{
    static const char* const texts[] = {"Unknown", "Rejected HTTP redirect (to enforce exclusion list)",
                                        "Download error", "Unexpected CIX Links result",
                                        "Unexpected OpenURL result from CIX Links"};
    return error >= 0 && error <= 4 ? texts[error] : "[unrecognized]";
}

std::wstring Domain(const std::wstring& url)
{
    std::wstring host;
    LinkText::GetHostFromUrl(url, host, false);
    return host;
}

long Now()
{
    // Times are whole seconds, so a step from 10.9 to 11.1 shows as 1 second and one from 10.1 to
    // 10.9 as 0.
    return static_cast<long>(std::time(nullptr));
}

// An element of a step that began at `start`, with its times.
void OpenTimed(CXmlWriter& xml, const char* name, std::time_t start)
{
    xml.OpenElement(name);
    xml.AddAttribute("elapsed-time", Now() - start);
    xml.AddAttribute("start-time", static_cast<long>(start));
}

} // namespace

const char* CFullTextRecStats::ServiceText(int service)
{
    static const char* const texts[] = {"Unknown Type  ", "CIX Links",      "OpenURL", "PubMed ELink",
                                        "PubMed PMID",    "PubMed ESearch", "DOI",     "Get Signatures"};
    return service >= 0 && service <= 7 ? texts[service] : "[unrecognized]";
}

CFullTextRecStats::CFullTextRecStats() : m_recordStart(std::time(nullptr)) {}

// Doesn't end a service that is still running: without ServiceEnd first, that one gets no element,
// and the XML gathered for it goes to the new one. m_service keeps its value after the end, so
// FoundPDF and FoundURL name the service started last.
void CFullTextRecStats::ServiceStart(ScrapingRules::ServiceType service)
{
    m_serviceStart = std::time(nullptr);
    m_service = service;
}

void CFullTextRecStats::ServiceEnd()
{
    // Nothing runs, so a second end call adds no empty element. The other end calls begin with a
    // test of this kind too.
    if (!m_serviceStart)
        return;
    CXmlWriter xml;
    xml.OpenElement("search-service");
    xml.AddAttribute("service-type", ServiceText(m_service));
    xml.AddAttribute("elapsed-time", Now() - m_serviceStart);
    xml.AddAttribute("start-time", static_cast<long>(m_serviceStart));
    xml.AddXML(m_serviceXml);
    m_searchServicesXml += xml.GetOutput();
    m_serviceXml.clear();
    m_serviceStart = 0;
}

// An action always begins with a first sub-action, which brings the count from 0 to 1. Each
// further SubActionStart before ActionEnd adds one.
void CFullTextRecStats::ActionStart(StatsActionType action, const std::wstring& url)
{
    m_downloadStart = std::time(nullptr);
    m_subDownloads = 0;
    SubActionStart(action, url);
}

// A sub-action still running must be ended before this call: its start time and address are
// overwritten here, so it would be counted but get no element.
void CFullTextRecStats::SubActionStart(StatsActionType action, const std::wstring& url)
{
    m_subDownloadStart = std::time(nullptr);
    m_finalSize = 0;
    ++m_subDownloads;
    m_action = action;
    m_currentUrl = url;
}

void CFullTextRecStats::SubActionEnd(long size)
{
    if (!m_subDownloadStart)
        return;
    m_finalSize = size;
    CXmlWriter xml;
    xml.OpenElement("sub-download");
    xml.AddAttribute("action-type", ActionText(m_action));
    xml.AddAttribute("elapsed-time", Now() - m_subDownloadStart);
    xml.AddAttribute("start-time", static_cast<long>(m_subDownloadStart));
    xml.AddAttribute("downloaded-data-size", size);
    xml.AddAttribute("final-downloaded-data-size", m_finalSize);
    xml.CloseElement(m_currentUrl);
    m_downloadXml += xml.GetOutput();
    m_subDownloadStart = 0;
}

void CFullTextRecStats::ActionEnd(long size)
{
    if (!m_downloadStart)
        return;
    // Ends the last sub-action if it still runs. If it has already ended, `size` is ignored and
    // m_finalSize keeps what that one reported: after sub-actions of 300 and 5000 bytes, the
    // download shows a count of 2 and a final size of 5000.
    SubActionEnd(size);
    CXmlWriter xml;
    OpenTimed(xml, "download", m_downloadStart);
    xml.AddAttribute("subdownload-count", m_subDownloads);
    xml.AddAttribute("final-downloaded-data-size", m_finalSize);
    xml.AddXML(m_downloadXml);
    m_serviceXml += xml.GetOutput();
    m_downloadXml.clear();
    m_downloadStart = 0;
}

void CFullTextRecStats::ScraperStart(const std::wstring& url)
{
    // The address also marks the session as running, so after a start with an empty one, matches
    // and the end are ignored.
    m_scraperUrl = url;
    m_filterMatches = m_pagesWithLinks = m_links = 0;
}

void CFullTextRecStats::ScraperSignatureMatch(long id, const std::wstring& name, long pagesWithLinks,
                                              long links)
{
    if (m_scraperUrl.empty())
        return;
    // Each match is added to the session's totals and also gets its own element: matches with 5
    // links on 2 pages and 3 links on 1 page make 8 links, 3 pages and 2 matches in ScraperEnd.
    ++m_filterMatches;
    m_pagesWithLinks += pagesWithLinks;
    m_links += links;
    CXmlWriter xml;
    xml.OpenElement("filter-match");
    xml.AddAttribute("links", links);
    xml.AddAttribute("pages-with-links", pagesWithLinks);
    xml.AddAttribute("sig-name", name);
    xml.AddAttribute("sig-id", id);
    xml.CloseElement();
    m_scraperXml += xml.GetOutput();
}

int CFullTextRecStats::ScraperEnd()
{
    if (m_scraperUrl.empty())
        return 0;
    CXmlWriter xml;
    xml.OpenElement("scraper-session");
    xml.AddAttribute("links", m_links);
    xml.AddAttribute("pages-with-links", m_pagesWithLinks);
    xml.AddAttribute("filter-matches", m_filterMatches);
    xml.AddElement("scraper-url", m_scraperUrl);
    xml.AddXML(m_scraperXml);
    // Goes straight to the service, beside its downloads, even while a download runs.
    m_serviceXml += xml.GetOutput();
    m_scraperXml.clear();
    m_scraperUrl.clear();
    m_filterMatches = m_pagesWithLinks = m_links = 0;
    return 0;
}

void CFullTextRecStats::ServiceResult(StatsResultType result, ScrapingRules::ServiceType service,
                                      bool linkable, const std::wstring& url)
{
    // The first result stands. Later calls change neither the element nor m_result, which
    // GetStatsText reports for the whole record.
    if (!m_userResultsXml.empty())
        return;
    m_result = result;
    CXmlWriter xml;
    xml.OpenElement("user-result");
    xml.AddAttribute("result", ResultText(result));
    if (result == kFoundPdf || result == kFoundUrl)
        xml.AddAttribute("service-type", ServiceText(service));
    // An address without a host, such as an empty one for a record not found, leaves out both
    // attributes.
    if (const std::wstring domain = Domain(url); !domain.empty()) {
        xml.AddAttribute("domain", domain);
        xml.AddAttribute("is-linkable", linkable ? "true" : "false");
    }
    xml.CloseElement(url);
    m_userResultsXml = xml.GetOutput();
}

void CFullTextRecStats::FoundPDF(bool linkable, const std::wstring& url)
{
    // Unlike ServiceResult, each call adds an element, so a record can list several PDFs besides
    // the one result given to the user.
    CXmlWriter xml;
    xml.OpenElement("found-pdf");
    xml.AddAttribute("service-type", ServiceText(m_service));
    xml.AddAttribute("domain", Domain(url));
    xml.AddAttribute("is-linkable", linkable ? "true" : "false");
    xml.CloseElement(url);
    m_foundPdfsXml += xml.GetOutput();
}

void CFullTextRecStats::FoundURL(const std::wstring& url)
{
    CXmlWriter xml;
    xml.OpenElement("found-url");
    xml.AddAttribute("service-type", ServiceText(m_service));
    xml.AddAttribute("domain", Domain(url));
    xml.CloseElement(url);
    m_foundUrlsXml += xml.GetOutput();
}

void CFullTextRecStats::AddExcludedLink(const std::wstring& url)
{
    m_excluded.insert(url);
}

void CFullTextRecStats::LogError(StatsErrorType error, const std::wstring& description)
{
    // Counted even when no step runs; the error then gets no element, and logged-errors-count is
    // its only trace.
    ++m_errors;
    CXmlWriter xml;
    xml.OpenElement("logged-error");
    xml.AddAttribute("error-type",
                     ErrorText(error) + (error == kDownloadError ? " ('connection:didFailWithError')" : ""));
    xml.AddAttribute("description", description.empty() ? L"[no description]" : description);
    xml.CloseElement();
    // The error goes to the innermost running step's level. As that step's own element is only
    // added at its end, the error comes just before it there, not inside it: during a
    // sub-download, it precedes that sub-download within the same download.
    if (m_subDownloadStart)
        m_downloadXml += xml.GetOutput();
    else if (m_downloadStart)
        m_serviceXml += xml.GetOutput();
    else if (m_serviceStart)
        m_searchServicesXml += xml.GetOutput();
}

// Reads only what has been closed: a service still running is missing, so ServiceEnd must come
// first. Nothing is reset, and a later call gives a longer elapsed time, as that runs from the
// construction of this object.
std::string CFullTextRecStats::GetStatsText(int itemId, const RecordId& id) const
{
    CXmlWriter xml;
    xml.OpenElement("record-stats");
    xml.AddAttribute("item-id", itemId);
    // -1 stands for a record without an id.
    xml.AddAttribute("record-number", id ? static_cast<long>(id.number) : -1L);
    xml.AddAttribute("result", ResultText(m_result));
    xml.AddAttribute("elapsed-time", Now() - m_recordStart);
    xml.AddAttribute("start-time", static_cast<long>(m_recordStart));
    xml.AddAttribute("logged-errors-count", m_errors);
    xml.OpenElement("results");
    xml.OpenElement("user-results");
    xml.AddXML(m_userResultsXml);
    xml.OpenElement("found-pdfs");
    xml.AddXML(m_foundPdfsXml);
    xml.OpenElement("found-urls");
    xml.AddXML(m_foundUrlsXml);
    xml.CloseElement();
    xml.OpenElement("search-services");
    xml.AddXML(m_searchServicesXml);
    xml.OpenElement("excluded-links");
    for (const std::wstring& url : m_excluded)
        xml.AddElement("excluded-link", url);
    xml.CloseElement();
    xml.CloseElement();
    return xml.GetOutput();
}
