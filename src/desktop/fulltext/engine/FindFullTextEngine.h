#pragma once

#include "desktop/fulltext/engine/FullTextRecStats.h"
#include "desktop/fulltext/engine/IFindFullTextRecSink.h"
#include "desktop/fulltext/rules/LinkSignatures.h"
#include "desktop/fulltext/rules/OpenURLRules.h"
#include "desktop/fulltext/rules/ScrapingRules.h"
#include "desktop/shell/threads/CTaskThreadQueue.h"
#include "foundation/net/HttpGet.h"

#include <QFile>
#include <QTimer>

#include <memory>
#include <set>

class CFindFullTextTasks;
class CLinksSoapServer;
class PageText;

// Finds the full text of one record. The services of the rules are tried in their order, each adding links
// to try; the links are downloaded one at a time, paced per domain, a PDF among them is attached, and other
// pages are searched for further links by the signatures. Without a PDF the first abstract page found is
// attached as the record's address, or the record is not found. The task manager gives it slices on the main
// thread until it is done; it has at most one request outstanding.
class CFindFullTextEngine final : private QMURL::HttpGet::Sink,
                                  private ILinkCollector,
                                  private IOpenURLCollector {
public:
    // What a step of the search waits for.
    enum DownloadType {
        kNoStep = 0,
        kWsdl = 1,
        kRulesData = 2,
        kLinksQuery = 3,
        kOpenURLQuery = 4,
        kResolverPage = 5,
        kPubMedElinkReply = 6,
        kPubMedPmidReply = 7,
        kPubMedPlainReply = 8,
        kCandidatePage = 9,
        kCandidatePdf = 10,
        kBatchedDownload = 11,
        kAttachedPdf = 12, // The library's answer to a PDF handed to it.
    };
    // The logs' folder, with the tasks' logs and the session's.
    static constexpr const char* kLogFolder = "Find Full Text";

    // An empty id makes the task that fetches the rules from `linksServer`.
    CFindFullTextEngine(IFindFullTextRecSink* sink, const RecordId& id, IFindFullTextRecSink::Record record,
                        std::wstring fileName, long taskId, CFindFullTextTasks& tasks, ScrapingRules& rules,
                        std::string linksEndpoint, std::wstring linksServer, bool logging);
    ~CFindFullTextEngine();

    // One slice; true when the record is done.
    bool RunTaskLoop();
    // Nothing more reaches the sink.
    void Cancel();
    // Ends the search after a slice failed, with what it found; false when it had failed before.
    bool Abandon();
    bool IsCancelled() const { return m_cancelled; }
    // Whether a slice would do something now.
    bool HasWork() const;
    // Whether its next download waits for its domain to open, and in how many seconds it will for it.
    bool WaitsForDomain() const { return m_deferredDownload; }
    double DomainOpensIn() const;
    // Whether a request of its own is out, its reply not yet all in.
    bool IsFetching() const { return m_get && m_get->isRunning(); }
    ScrapingRules* GetScrapingRules() const { return &m_rules; }
    IFindFullTextRecSink* GetRecSink() const { return m_sink; }
    const RecordId& recordId() const { return m_id; }

    // For the batch handler.
    bool CanPerformDownloadForBatchHandler(int type);
    // Seconds until it may send a batch of that type.
    double BatchHostOpensIn(int type) const;
    void PerformDownloadForBatchHandler(const std::vector<std::wstring>& subqueries, int type, int batchId);
    void ReceiveDownloadFromBatchHandler(const std::string& data, const std::wstring& url,
                                         const std::wstring& contentType, const std::wstring& fileName);

    // The host of a link, and whether the rules exclude it.
    bool LinkHasExcludedHost(const FullTextUrl& link);

private:
    struct DownloadContext {
        bool complete = false;
        FullTextUrl originalUrl, url;
        std::wstring contentType, fileName, charset;
        int status = 0;
        qint64 expectedLength = -1;
        // A page whole; of a PDF once it is longer than memory keeps, only its head, the rest in the file.
        std::string data;
        qint64 size = 0;
        std::shared_ptr<const CTemporaryFolder> folder;
        std::shared_ptr<QFile> file;
        DownloadType type = kNoStep;
    };

    // HttpGet::Sink
    void begin(const QMURL::HttpGet::Head& head) override;
    void receive(QByteArrayView bytes) override;
    bool mayRedirect(const QString& url) override;
    void failed(const QString& description) override;
    void complete() override;
    // ILinkCollector
    bool AddCandidateLinks(const FullTextUrlList& links, bool keepOrderAtFront) override;
    bool AddCandidatePdfLinks(const FullTextUrlList& links, bool keepOrderAtFront) override;
    bool AddRetryLink() override;
    // IOpenURLCollector
    bool AddCandidateLink(const FullTextUrl& link) override { return AddCandidateLink(link, false, false); }
    bool AddCandidatePdfLink(const FullTextUrl& link) override { return AddCandidatePdfLink(link, false); }

    bool DoTask();
    void DoEndTask();
    bool SetNextService();
    bool TryNextService();
    bool StartService(ScrapingRules::ServiceType service);
    void Download(const FullTextUrl& url, DownloadType type);
    bool CheckDeferredDownload();
    bool DownloadNextLinkFromList(FullTextUrlList& list, DownloadType type);
    bool ProcessDownloadedData();
    // The PDF that arrives goes on into a file.
    void WriteDownloadToFile();
    // Stops the download, which ends as one that failed.
    void GiveUpDownload(const QString& why);
    void ResetDownload(DownloadType type = kNoStep);
    void SetTaskComplete();

    // Candidates.
    bool AddLinkToList(const FullTextUrl& link, FullTextUrlList& list, bool atFront, bool decode,
                       const FullTextUrlList* exclusion);
    // To one of the candidate lists, which keeps no more than the record may still download.
    bool AddCandidate(const FullTextUrl& link, FullTextUrlList& list, bool atFront, bool decode);
    bool AddCandidateLink(const FullTextUrl& link, bool atFront, bool decode);
    bool AddCandidatePdfLink(const FullTextUrl& link, bool decode);
    bool AddCandidateLinksToList(FullTextUrlList& dest, const FullTextUrlList& src, bool keepOrderAtFront);
    bool AddScrapedAbstractLink(const FullTextUrl& link);

    // Pages and PDFs.
    bool DownloadedDataIsPdf() const;
    bool IsExplicitPdfOctetStream() const;
    bool IsImplicitPdfData() const;
    bool IsAttachablePdf() const;
    void HandleCandidate();
    int GetUrlsFromProviderHtml();
    void CopyFileToDatabase();
    void AttachFullTextPdf(const FullTextUrl& current, bool attached);
    void AttachFullTextUrl();

    // PubMed and DOI.
    bool FindFullTextFromPubMedPmid();
    bool FindFullTextFromPubMedPmidEsearch();
    bool PreparePubMedPmidQuery(const std::wstring& pmid);
    bool PreparePubMedPmidEsearchQuery(const std::wstring& pmid);
    bool PreparePubMedPlainEsearchQuery();
    void AddPubmedQueryToBatchHandler(DownloadType type, const std::wstring& key,
                                      const std::wstring& subquery);
    // Where a batch of that type is sent; null for another type.
    const std::wstring* BatchHost(int type) const;
    bool GetCandidatesFromPubMedElinkXml();
    bool GetCandidatesFromPubMedElinkXmlAndRule(const PubmedRules::ElinkReplyRule& rule);
    void FindFullTextFromPubMedEsearchXml();
    bool GetPmid(std::wstring& pmid, bool& confirmed) const;
    bool FindFullTextFromDoi();
    bool GetProvidersFromDoi(const std::wstring& doi);

    // OpenURL, the links service and the rules.
    bool FindFullTextFromLinksService();
    bool FindFullTextFromOpenURL();
    // Asks the links service on a thread of the pool, with the process's cookies for it, which keep what it
    // sets; the reply becomes the step's data.
    void QueryLinksService(DownloadType type, std::function<std::string(CLinksSoapServer&)> call);
    bool GetCandidatesFromLinkServicesXml();
    bool GetCandidatesFromLinkServicesOpenURLXml();
    void DownloadSignatures();
    void GetSoapEndpointFromWsdl();
    void GotSignatures();

    // The task's log.
    void DoLogSearchContext() const;
    void DoLogDownloadedContent() const;
    void Log(const std::string& text) const;

    IFindFullTextRecSink* m_sink;
    CFindFullTextTasks& m_tasks;
    ScrapingRules& m_rules;
    CFullTextRecStats m_stats;
    std::unique_ptr<QMURL::HttpGet> m_get;
    // Where the library answers whether it attached the PDF; gone once nothing waits for that.
    std::shared_ptr<const std::function<void(bool)>> m_attaching;
    CTaskThreadQueue m_worker;
    // The call of the links service under way, given up when the record is or when it outlasts its deadline:
    // however a server trickles its answer, the record goes on and the pool's thread comes free.
    std::shared_ptr<CLinksSoapServer> m_linksCall;
    QTimer m_linksDeadline;
    bool m_cancelled = false;

    RecordId m_id;
    IFindFullTextRecSink::Record m_record;
    std::wstring m_fileName;
    long m_taskId;
    std::string m_linksEndpoint;
    std::wstring m_linksServer;
    bool m_logging;

    bool m_canQueryPubMed = true;
    std::wstring m_pmid;
    std::wstring m_accessKey;
    bool m_done = false;
    bool m_abandoned = false;
    bool m_start = true;
    bool m_deferredDownload = false;
    bool m_attachedPdf = false;
    DownloadType m_savedBatchType = kNoStep;
    int m_batchIndex = -1;
    int m_downloads = 0;
    bool m_leftUntried = false; // Links were found that it had no more downloads for.
    FullTextUrlList m_visitedLinks, m_candidateLinks, m_candidatePdfLinks, m_abstractLinks;
    std::set<std::wstring> m_retriedHosts;
    std::vector<ScrapingRules::ServiceType> m_services;
    ScrapingRules::ServiceType m_service = ScrapingRules::kNoService;
    ScrapingRules::ServiceType m_abstractService = ScrapingRules::kNoService;
    DownloadContext m_download;
};
