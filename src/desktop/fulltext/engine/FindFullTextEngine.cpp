/*
 * Searches the full text of one record by asking services in turn, or, without a record, fetches
 * the rules and the endpoint of the links service. It works in slices: RunTaskLoop takes steps
 * until one has to wait, and the reply, from a download, a worker call, a batch or the library, is
 * kept in m_download and wakes the manager. The next slice reads the reply according to the type
 * of its step, which may add candidate links or start another step. Candidate PDFs go before
 * candidate pages, and both before the next service. The end is reported to the sink and the
 * statistics.
 */
#include "desktop/fulltext/engine/FindFullTextEngine.h"

#include "desktop/fulltext/engine/FindFullTextTasks.h"
#include "desktop/fulltext/scraper/FullTextScraper.h"
#include "desktop/fulltext/scraper/LinkText.h"
#include "desktop/fulltext/scraper/PageText.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/net/SharedCookies.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"
#include "web/SitePrefs.h"
#include "web/SoapException.h"
#include "web/links/LinksSoapServer.h"
#include "web/online/OnlineAddresses.h"

#include <QFile>
#include <QUrl>

using Stats = CFullTextRecStats;

namespace {

// What a reply may hold in memory: a PDF goes on into a file once it is longer, and a page may be this long.
constexpr qint64 kHeldInMemory = qint64(4) << 20;
// Between the two limits a reply stays in memory as a page: at 4 MiB the engine begins to look for
// a PDF header, and without one it gives up beyond 16 MiB.
constexpr size_t kLongestPage = size_t(16) << 20;
// What the task's log keeps of a reply, and what memory keeps of a PDF that went into a file.
constexpr size_t kBodyHead = 64 * 1024;
constexpr int kFirstSuccess = 200, kLastSuccess = 299, kFirstErrorStatus = 400;

bool HasPdfHeader(std::string_view data)
{
    // The marker may follow other bytes, but must lie wholly within the first 1024, so it starts
    // at offset 1019 at the latest.
    constexpr size_t kHeaderWithin = 1024;
    return data.substr(0, kHeaderWithin).find("%PDF-") != std::string_view::npos;
}

bool IsPubMedService(ScrapingRules::ServiceType service)
{
    return service == ScrapingRules::kPubMedELink || service == ScrapingRules::kPubMedPmid ||
           service == ScrapingRules::kPubMedPlain;
}

// Trimmed, with full-width digits as ASCII ones.
std::wstring Normalized(std::wstring text)
{
    CFullTextScraper::TrimWhiteSpace(text);
    for (wchar_t& c : text) {
        // The ten full-width digits follow one another as the ASCII ones do: U+FF12 is 2 above
        // U+FF10 and becomes "2".
        if (c >= 0xFF10 && c <= 0xFF19)
            c = static_cast<wchar_t>(L'0' + (c - 0xFF10));
    }
    return text;
}

std::wstring FieldText(const QMRecord& record, Field field)
{
    return Normalized(record.GetField(field).text());
}

// Takes a text that consists of digits alone once it is trimmed: " 123 " gives "123", while "PMID
// 123" and "0" are refused. On refusal `pmid` is left empty.
bool ExtractPmidCandidate(const std::wstring& text, std::wstring& pmid)
{
    pmid.clear();
    const std::wstring normal = Normalized(text);
    if (normal.empty() || !std::ranges::all_of(normal, [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    if (static_cast<std::int32_t>(std::wcstoll(normal.c_str(), nullptr, 10)) <= 0)
        return false;
    pmid = normal;
    return true;
}

std::wstring StartPage(const QMRecord& record)
{
    std::wstring pages = FieldText(record, Field::Pages);
    // The search starts at the second character, so a mark that opens the text doesn't leave an
    // empty page. "123-130" gives "123", and "e45, e50" gives "e45".
    const size_t cut = pages.find_first_of(L",-\u2010\u2013", 1);
    if (cut != std::wstring::npos)
        pages.erase(cut);
    return Normalized(pages);
}

// Finds the first group of four digits, a hyphen, three digits and a digit or X, wherever it
// stands in the field. "ISSN 1234-567x" has its hyphen at 9, so the nine characters from 5 are
// taken and the result is "1234-567X". A field without such a group gives an empty text.
std::wstring Issn(const QMRecord& record)
{
    const std::wstring text = FieldText(record, Field::Isbn);
    const auto digit = [&](size_t i) { return text[i] >= L'0' && text[i] <= L'9'; };
    // Starting at 4 guarantees that the four places before the hyphen exist; the check against the
    // size does so for the four after it.
    for (size_t p = text.find(L'-', 4); p != std::wstring::npos; p = text.find(L'-', p + 1)) {
        if (p + 4 >= text.size())
            break;
        if (digit(p - 4) && digit(p - 3) && digit(p - 2) && digit(p - 1) && digit(p + 1) && digit(p + 2) &&
            digit(p + 3) && (digit(p + 4) || text[p + 4] == L'x' || text[p + 4] == L'X')) {
            std::wstring issn = text.substr(p - 4, 9);
            if (issn.back() == L'x')
                issn.back() = L'X';
            return issn;
        }
    }
    return {};
}

wchar_t StripHighAsciiDiacriticals(wchar_t ch)
{
    // The two strings run side by side, so they must keep the same length: the place of "é" in the
    // first holds "e" in the second. A character that isn't listed stays as it is.
    static const std::wstring_view from = L"ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝàáâãäåçèéêëìíîïðñòóôõöøùúûüýÿ";
    static const std::wstring_view to = L"AAAAAACEEEEIIIINOOOOOOUUUUYaaaaaaceeeeiiiionoooooouuuuyy";
    const size_t at = from.find(ch);
    return at == std::wstring_view::npos ? ch : to[at];
}

// A value of a PubMed search: without diacritics, and with what would change the query's meaning escaped.
std::wstring PubMedValue(const std::wstring& value)
{
    std::wstring plain;
    for (wchar_t c : value)
        plain += StripHighAsciiDiacriticals(c);
    // Encoding the value keeps its own "&" or "+" from being read as part of the query: "Müller &
    // Co" becomes "Muller%20%26%20Co".
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdWString(plain))).toStdWString();
}

// The subquery as PubMed takes it: blanks become "+".
std::wstring EncodePubMedEsearchSubquery(std::wstring text)
{
    // Blanks inside the values are "%20" by now, so those met here come from the text around them.
    std::ranges::replace(text, L' ', L'+');
    return text;
}

// Gives the place of "10." and the place after the first "/" behind it: "doi:10.1000/182" gives 4
// and 12. A slash that ends the text is refused, as nothing follows it. On failure both places are
// npos.
bool FindDoiParts(const std::wstring& text, size_t& prefix, size_t& suffix)
{
    prefix = suffix = std::wstring::npos;
    const size_t start = text.find(L"10.");
    if (start == std::wstring::npos)
        return false;
    const size_t slash = text.find(L'/', start);
    if (slash == std::wstring::npos || slash + 1 >= text.size())
        return false;
    prefix = start;
    suffix = slash + 1;
    return true;
}

void TrimLeadingDoiLabels(std::wstring& text, const std::vector<std::wstring>& labels)
{
    CFullTextScraper::TrimWhiteSpace(text);
    for (const std::wstring& label : labels) {
        // The text is lowered for the comparison and the label isn't, so a label has to be lower
        // case in the rules to match.
        if (!Rules::Lower(text).starts_with(label))
            continue;
        text.erase(0, label.size());
        CFullTextScraper::TrimWhiteSpace(text);
        // A colon after the label goes too: with the label "doi", "DOI: 10.1000/182" becomes
        // "10.1000/182".
        if (text.starts_with(L':')) {
            text.erase(0, 1);
            CFullTextScraper::TrimWhiteSpace(text);
        }
    }
}

void TrimTrailingDoiLabels(std::wstring& text, const std::vector<std::wstring>& labels)
{
    CFullTextScraper::TrimWhiteSpace(text);
    // Labels are tried once, in the order of the list, so one that stands before another in the
    // text goes only if it comes later in the list.
    for (const std::wstring& label : labels) {
        if (!Rules::Lower(text).ends_with(label))
            continue;
        text.erase(text.size() - label.size());
        CFullTextScraper::TrimWhiteSpace(text);
    }
}

// Reads the field line by line, one DOI to a line, and keeps the place in `position` for the next
// call. False means that the text is used up.
bool ExtractNextDoi(const std::wstring& text, size_t& position, std::wstring& doi,
                    const ScrapingRules::DoiRules& rules)
{
    while (true) {
        while (position < text.size() && (text[position] == L'\r' || text[position] == L'\n'))
            ++position;
        if (position >= text.size())
            return false;
        const size_t end = std::min(text.find_first_of(L"\r\n", position), text.size());
        std::wstring line = text.substr(position, end - position);
        // Moved on before the line is judged, so that a refused line isn't read again without end.
        position = end;
        if (line.find(L"10.") == std::wstring::npos || line.starts_with(L'/'))
            continue;
        TrimLeadingDoiLabels(line, rules.leadingLabels);
        TrimTrailingDoiLabels(line, rules.trailingLabels);
        size_t prefix = 0, suffix = 0;
        // What is left after trimming must begin with "10."; a line with other words before the
        // DOI is passed over.
        if (FindDoiParts(line, prefix, suffix) && prefix == 0) {
            doi = line;
            return true;
        }
    }
}

std::string Utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

} // namespace

CFindFullTextEngine::CFindFullTextEngine(IFindFullTextRecSink* sink, const RecordId& id,
                                         IFindFullTextRecSink::Record record, std::wstring fileName,
                                         long taskId, CFindFullTextTasks& tasks, ScrapingRules& rules,
                                         std::string linksEndpoint, std::wstring linksServer, bool logging)
    : m_sink(sink),
      m_tasks(tasks),
      m_rules(rules),
      m_id(id),
      m_record(std::move(record)),
      m_fileName(std::move(fileName)),
      m_taskId(taskId),
      m_linksEndpoint(std::move(linksEndpoint)),
      m_linksServer(std::move(linksServer)),
      m_logging(logging),
      m_services(rules.services)
{
    // An engine without a record has a single service, the fetching of the rules.
    if (!m_id)
        m_services = {ScrapingRules::kGetSignatures};
    m_linksDeadline.setSingleShot(true);
    QObject::connect(&m_linksDeadline, &QTimer::timeout, [this] {
        // Cancelling is enough here: a call that fails comes back through QueryLinksService as an
        // empty reply, and the step ends in the usual way.
        if (m_linksCall)
            m_linksCall->Cancel();
    });
    DoLogSearchContext();
}

CFindFullTextEngine::~CFindFullTextEngine()
{
    // Set first, so that a callback that still arrives while the parts are taken down returns at
    // once.
    m_cancelled = true;
    if (m_linksCall)
        m_linksCall->Cancel();
    m_get.reset();
    m_attaching.reset();
    // Gives back a domain that a transfer may still hold, so that other tasks can have it.
    m_tasks.pacing().ReleaseAccess(m_accessKey, m_taskId);
}

bool CFindFullTextEngine::HasWork() const
{
    if (m_deferredDownload) {
        // Waiting for a domain is no work: its release, or the timer of its delay, wakes the manager.
        std::wstring domainKey, hostKey;
        return m_tasks.pacing().CanObtainAccess(m_download.originalUrl.m_strUrl, m_taskId, domainKey, hostKey,
                                                true);
    }
    // A finished engine still has work, namely the one slice in which RunTaskLoop reports its end.
    // A cancelled one has none, as Cancel has kept its statistics.
    return m_download.complete || m_start || (m_done && !m_cancelled);
}

double CFindFullTextEngine::DomainOpensIn() const
{
    return m_tasks.pacing().OpensIn(m_download.originalUrl.m_strUrl, m_taskId);
}

// True tells the manager that the engine is finished and has reported its end; false, that it
// waits for a reply or a domain.
bool CFindFullTextEngine::RunTaskLoop()
{
    if (m_done) {
        DoEndTask();
        return true;
    }
    // Nothing has arrived and nothing can be started: the slice ends without a step.
    if (!m_download.complete && !m_deferredDownload && !m_start)
        return false;
    m_start = false;
    // Steps that need no wait, such as a service that is switched off, follow one another within
    // the same slice.
    while (DoTask()) {
    }
    if (!m_done)
        return false;
    DoEndTask();
    return true;
}

// Takes one step. True asks for another at once; false means that the engine is done or that a
// step is now under way.
bool CFindFullTextEngine::DoTask()
{
    if (m_done)
        return false;
    // A download that waits for its domain comes first, then a reply that has arrived. Candidates
    // and services are turned to when neither leaves a step under way, so the engine has one step
    // at a time.
    if (!CheckDeferredDownload() && !ProcessDownloadedData()) {
        if (m_done) {
            m_stats.ServiceEnd();
            return false;
        }
        // At the limit the search ends with an error if links remain or were dropped. With no link
        // left over it goes on, since the next service may still give an answer without a download
        // of this record's own.
        if (m_downloads >= kMostDownloads &&
            (m_leftUntried || !(m_candidatePdfLinks.empty() && m_candidateLinks.empty()))) {
            m_stats.LogError(Stats::kDownloadError,
                             wLocalString("IDS_FULLTEXT_TOO_MANY_DOWNLOADS", kMostDownloads));
            m_done = true;
            m_stats.ServiceEnd();
            return false;
        }
        // The order of the calls is the order of preference: a likely PDF, then a page that may
        // lead to one, then the next service. The first that starts something keeps the others
        // from being tried.
        if (!DownloadNextLinkFromList(m_candidatePdfLinks, kCandidatePdf) &&
            !DownloadNextLinkFromList(m_candidateLinks, kCandidatePage) && !TryNextService()) {
            m_done = true;
            m_stats.ServiceEnd();
            return false;
        }
    }
    if (m_done) {
        m_stats.ServiceEnd();
        return false;
    }
    // No type and no waiting download means that the step started nothing to wait for, as when the
    // DOI service merely adds candidates.
    return m_download.type == kNoStep && !m_deferredDownload;
}

bool CFindFullTextEngine::SetNextService()
{
    m_stats.ServiceEnd();
    const ScrapingRules::ServiceType previous = m_service;
    m_service = ScrapingRules::kNoService;
    if (m_services.empty())
        return false;
    m_service = m_services.front();
    // Where a record may take several PDFs, each service may visit links that an earlier one has
    // used, so the lists are forgotten. The PubMed services count as one in this: going from one
    // to the next keeps them.
    if (m_tasks.settings().PermitMultiplePDFs() &&
        !(IsPubMedService(previous) && IsPubMedService(m_service))) {
        m_visitedLinks.Clear();
        m_retriedHosts.clear();
    }
    m_stats.ServiceStart(m_service);
    return true;
}

bool CFindFullTextEngine::TryNextService()
{
    if (!SetNextService())
        return false;
    // The result isn't needed: a service that couldn't start leaves no step, and DoTask comes back
    // for the next one. The service is removed from the list either way, so it has one turn.
    StartService(m_service);
    m_services.erase(m_services.begin());
    return m_service != ScrapingRules::kNoService;
}

// The setting is checked before the service's own method, so a service that is switched off makes
// no query. False also covers a record that lacks what the service needs.
bool CFindFullTextEngine::StartService(ScrapingRules::ServiceType service)
{
    const CFFTSessionSettings& settings = m_tasks.settings();
    switch (service) {
    case ScrapingRules::kCIXLinks: return settings.IsCIXLinksEnabled() && FindFullTextFromLinksService();
    case ScrapingRules::kOpenURL: return settings.IsOpenURLEnabled() && FindFullTextFromOpenURL();
    case ScrapingRules::kPubMedELink: return settings.IsPubMedEnabled() && FindFullTextFromPubMedPmid();
    case ScrapingRules::kPubMedPmid: return settings.IsPubMedEnabled() && FindFullTextFromPubMedPmidEsearch();
    case ScrapingRules::kPubMedPlain:
        return settings.IsPubMedEnabled() && m_canQueryPubMed && PreparePubMedPlainEsearchQuery();
    case ScrapingRules::kDOI: return settings.IsDOIEnabled() && FindFullTextFromDoi();
    case ScrapingRules::kGetSignatures: DownloadSignatures(); return true;
    default: return false;
    }
}

void CFindFullTextEngine::ResetDownload(DownloadType type)
{
    m_download = {};
    m_download.type = type;
}

void CFindFullTextEngine::Download(const FullTextUrl& url, DownloadType type)
{
    // Marked when it is asked for rather than when it arrives, so that pages read later can't add
    // it as a candidate again.
    if (!m_visitedLinks.IsInList(url.m_strUrl))
        m_visitedLinks.Insert(url, false);
    // A batch's download is the batch's, not this record's.
    if (type != kBatchedDownload)
        ++m_downloads;
    ResetDownload(type);
    // The two addresses start equal; `url` then follows the redirects, while `originalUrl` stays
    // what was asked for and decides the domain that is waited for.
    m_download.originalUrl = m_download.url = url;
    m_deferredDownload = true;
    // Tried at once; if the domain isn't free, the flag stays set and later slices try again.
    CheckDeferredDownload();
}

// True when the download still waits and also when it has just begun: for DoTask both are a step
// under way. False means that no download was waiting.
bool CFindFullTextEngine::CheckDeferredDownload()
{
    if (!m_deferredDownload)
        return false;
    const std::wstring& url = m_download.originalUrl.m_strUrl;
    if (!m_tasks.pacing().ObtainAccess(url, m_taskId, m_accessKey, false))
        return true;
    m_deferredDownload = false;
    m_stats.ActionStart(Stats::kDownload, url);
    // The old transfer has to go before the new one is made, as both would report to this engine.
    m_get.reset();
    m_get = std::make_unique<QMURL::HttpGet>(QString::fromStdWString(url),
                                             static_cast<QMURL::HttpGet::Sink&>(*this));
    return true;
}

bool CFindFullTextEngine::DownloadNextLinkFromList(FullTextUrlList& list, DownloadType type)
{
    FullTextUrl link;
    if (!list.Get(0, link))
        return false;
    // Removed before the download starts, which frees its place in a list that AddCandidate holds
    // to the number of downloads left.
    list.Remove(size_t(0));
    Download(link, type);
    return true;
}

// Clears what an earlier reply left and takes over the head of the new one. GiveUpDownload also
// calls it, with a bare head, to turn a broken reply into an empty one.
void CFindFullTextEngine::begin(const QMURL::HttpGet::Head& head)
{
    if (m_cancelled)
        return;
    m_download.data = {};
    // The announced length is a hint from the server: a negative one reserves nothing, and a huge
    // one no more than 4 MiB.
    m_download.data.reserve(static_cast<size_t>(std::clamp<qint64>(head.expectedLength, 0, kHeldInMemory)));
    m_download.size = 0;
    m_download.file.reset();
    m_download.folder.reset();
    m_download.expectedLength = head.expectedLength;
    m_download.url.m_strUrl = head.url.toStdWString();
    m_download.contentType = head.contentType.toStdWString();
    m_download.fileName = head.fileName.toStdWString();
    m_download.charset = head.charset.toStdWString();
    m_download.status = head.status;
    m_tasks.pacing().RenewAccess(m_accessKey, m_taskId);
}

void CFindFullTextEngine::receive(QByteArrayView bytes)
{
    if (m_cancelled)
        return;
    m_tasks.pacing().RenewAccess(m_accessKey, m_taskId);
    m_download.size += bytes.size();
    // Once the file exists the bytes go there alone, and `data` keeps the head of the PDF; `size`
    // goes on counting both.
    if (m_download.file) {
        if (m_download.file->write(bytes.data(), bytes.size()) != bytes.size())
            GiveUpDownload(m_download.file->errorString());
        return;
    }
    m_download.data.append(bytes.data(), static_cast<size_t>(bytes.size()));
    if (m_download.size <= kHeldInMemory)
        return;
    // Reached with each piece beyond 4 MiB. The header is looked for in the first bytes, so a PDF
    // is recognised the first time, and other data goes on growing up to the page limit.
    if (HasPdfHeader(m_download.data))
        WriteDownloadToFile();
    else if (m_download.data.size() > kLongestPage)
        GiveUpDownload(qLocalString("The page is larger than can be taken."));
}

void CFindFullTextEngine::WriteDownloadToFile()
{
    auto folder = std::make_shared<const CTemporaryFolder>();
    auto file = std::make_shared<QFile>((*folder / "download.pdf").qstring());
    // Everything received so far is written in one go. The members are set after that has
    // succeeded, so a failure leaves no half-written file in m_download.
    if (folder->path().empty() || !file->open(QIODevice::WriteOnly) ||
        file->write(m_download.data.data(), static_cast<qint64>(m_download.data.size())) !=
            static_cast<qint64>(m_download.data.size()))
        return GiveUpDownload(file->errorString());
    // More than 4 MiB are held at this point, so this cuts down to 64 KiB. That head is enough for
    // the header check and for the log.
    m_download.data.resize(kBodyHead);
    m_download.data.shrink_to_fit();
    m_download.folder = std::move(folder);
    m_download.file = std::move(file);
}

// Ends a transfer that can't be used as if an empty reply had come: the reason is logged, begin
// clears what was received, and complete lets the domain go and wakes the manager. The search then
// goes on with the next link.
void CFindFullTextEngine::GiveUpDownload(const QString& why)
{
    m_get->cancel();
    failed(why);
    QMURL::HttpGet::Head head;
    head.url = QString::fromStdWString(m_download.originalUrl.m_strUrl);
    begin(head);
    complete();
}

bool CFindFullTextEngine::mayRedirect(const QString& url)
{
    if (m_cancelled)
        return false;
    const FullTextUrl link(url.toStdWString(), m_download.originalUrl);
    // A link is checked when it becomes a candidate, but a redirect can lead elsewhere, so the
    // excluded hosts are asked again here.
    if (LinkHasExcludedHost(link)) {
        m_tasks.pacing().ReleaseAccess(m_accessKey, m_taskId);
        m_stats.LogError(Stats::kRedirectRefused, link.m_strUrl);
        return false;
    }
    m_tasks.pacing().RenewAccess(m_accessKey, m_taskId);
    // The way to the old address ends in the statistics before the redirect begins, which keeps
    // each hop on its own.
    m_stats.SubActionEnd(0);
    m_stats.SubActionStart(Stats::kRedirect, link.m_strUrl);
    return true;
}

void CFindFullTextEngine::failed(const QString& description)
{
    if (!m_cancelled)
        m_stats.LogError(Stats::kDownloadError, description.toStdWString());
}

void CFindFullTextEngine::complete()
{
    if (m_cancelled)
        return;
    // A flush can fail when the disk is full. The reply is then made empty, so that a PDF that was
    // cut short isn't attached.
    if (m_download.file && !m_download.file->flush()) {
        m_stats.LogError(Stats::kDownloadError, m_download.file->errorString().toStdWString());
        m_download.data.clear();
        m_download.file.reset();
        m_download.folder.reset();
    }
    // Closed here, before CopyFileToDatabase hands its path to the library.
    if (m_download.file)
        m_download.file->close();
    m_stats.ActionEnd(static_cast<long>(m_download.size));
    DoLogDownloadedContent();
    m_tasks.pacing().ReleaseAccess(m_accessKey, m_taskId);
    // The batch handler gets the reply and shares it out; this engine may receive its own share
    // during the call, which changes the type of its step.
    if (m_download.type == kBatchedDownload)
        m_tasks.batches().DownloadComplete(m_download.data, m_download.url.m_strUrl, m_download.contentType,
                                           m_download.fileName, m_batchIndex);
    SetTaskComplete();
}

// The reply is only flagged here. It is read in a later slice, not inside the callback that
// brought it.
void CFindFullTextEngine::SetTaskComplete()
{
    m_download.complete = true;
    m_tasks.wake();
}

// Reads the reply that has arrived and returns whether that began another step. False also covers
// a reply that is still awaited.
bool CFindFullTextEngine::ProcessDownloadedData()
{
    if (m_download.type == kNoStep || !m_download.complete)
        return false;
    // After a redirect the address reached counts as visited too, so that a link straight to it
    // isn't followed again.
    if (!m_visitedLinks.IsInList(m_download.url.m_strUrl))
        m_visitedLinks.Insert(m_download.url, false);
    const DownloadType type = m_download.type;
    // Both are cleared before the reply is read, because the method that reads it may start the
    // next step and set them anew. The data stays in place for it to read.
    m_download.type = kNoStep;
    m_download.complete = false;
    switch (type) {
    case kWsdl: GetSoapEndpointFromWsdl(); break;
    case kRulesData: GotSignatures(); break;
    case kLinksQuery: GetCandidatesFromLinkServicesXml(); break;
    case kOpenURLQuery: GetCandidatesFromLinkServicesOpenURLXml(); break;
    case kResolverPage:
        // The resolver's own rules go first; the signatures for provider pages are tried when
        // those give no link.
        if (!m_rules.openurl.GetCandidateLinks(*this, m_download.url.m_strUrl,
                                               PageText(m_download.data, Utf8(m_download.charset)),
                                               m_rules.domainAccess))
            GetUrlsFromProviderHtml();
        break;
    case kPubMedElinkReply: GetCandidatesFromPubMedElinkXml(); break;
    case kPubMedPmidReply:
    case kPubMedPlainReply: FindFullTextFromPubMedEsearchXml(); break;
    case kCandidatePage:
    case kCandidatePdf: HandleCandidate(); break;
    case kAttachedPdf:
        // An attached PDF finishes the record, a refused one lets the search go on.
        if (!m_tasks.settings().PermitMultiplePDFs())
            m_done = m_attachedPdf;
        break;
    case kBatchedDownload:
        // The reply is the batch's; this engine's own share comes from the batch handler like everyone's.
        ResetDownload(m_savedBatchType);
        m_savedBatchType = kNoStep;
        m_batchIndex = -1;
        break;
    default: break;
    }
    return m_download.type != kNoStep;
}

// Ends the search without telling the sink. The statistics are completed before m_cancelled is set
// and are handed over here, since DoEndTask does nothing for a cancelled engine. A second call
// changes nothing.
void CFindFullTextEngine::Cancel()
{
    if (m_cancelled)
        return;
    m_done = true;
    m_stats.ServiceResult(Stats::kCancelled, ScrapingRules::kNoService, true, {});
    m_stats.ServiceEnd();
    m_cancelled = true;
    m_get.reset();
    m_attaching.reset();
    m_worker.Abort();
    if (m_linksCall)
        m_linksCall->Cancel();
    // No slice ends it any more: the statistics keep it now.
    m_tasks.statistics().AppendRecordStats(m_stats.GetStatsText(m_tasks.nextRecordStatsNumber(), m_id));
}

// Ends the search after a failed step. In contrast to Cancel it leaves m_cancelled unset, so
// HasWork stays true and the next slice reports the end to the sink. True is returned the first
// time only.
bool CFindFullTextEngine::Abandon()
{
    if (std::exchange(m_abandoned, true))
        return false;
    m_done = true;
    m_stats.ServiceEnd();
    m_get.reset();
    m_worker.Abort();
    if (m_linksCall)
        m_linksCall->Cancel();
    Log("\nThe search stopped: a step of it failed.\n");
    return true;
}

void CFindFullTextEngine::DoEndTask()
{
    if (m_cancelled)
        return; // Its statistics were kept when it was cancelled.
    // Only an engine with a record has something to tell the sink: the address of an abstract when
    // no PDF was attached, and then, in either case, that the record is complete.
    if (m_id) {
        if (!m_attachedPdf)
            AttachFullTextUrl();
        m_sink->OnRecComplete(m_id);
    }
    m_tasks.statistics().AppendRecordStats(m_stats.GetStatsText(m_tasks.nextRecordStatsNumber(), m_id));
}

void CFindFullTextEngine::AttachFullTextUrl()
{
    FullTextUrl first;
    // The first abstract link found is the one attached; without any, the record is reported as
    // not found.
    if (!m_abstractLinks.Get(0, first)) {
        m_sink->OnNotFound(m_id);
        m_stats.ServiceResult(Stats::kNotFound, ScrapingRules::kNoService, true, {});
        return;
    }
    m_sink->OnAttachUrl(m_id, first.m_strUrl);
    m_stats.ServiceResult(Stats::kFoundUrl, m_abstractService, true, first.m_strUrl);
}

// Candidates.

bool CFindFullTextEngine::AddLinkToList(const FullTextUrl& link, FullTextUrlList& list, bool atFront,
                                        bool decode, const FullTextUrlList* exclusion)
{
    if (link.m_strUrl.empty())
        return false;
    // The spelling is evened out on a copy before the comparison, so that two forms of one address
    // count as the same link.
    FullTextUrl copy = link;
    if (decode)
        LinkText::PercentDecodeSpecificChars(copy.m_strUrl, LinkText::kDecodedReserved);
    if ((exclusion && exclusion->IsInList(copy.m_strUrl)) || list.IsInList(copy.m_strUrl))
        return false;
    return list.Insert(copy, atFront);
}

// Adds a link that is neither visited nor listed and keeps the list no longer than the downloads
// left. With 3 left and 3 listed, a link added at the end is dropped again and the answer is
// false; one added at the front stays, pushes the last out and gives true. With none left nothing
// stays.
bool CFindFullTextEngine::AddCandidate(const FullTextUrl& link, FullTextUrlList& list, bool atFront,
                                       bool decode)
{
    if (!AddLinkToList(link, list, atFront, decode, &m_visitedLinks))
        return false;
    // Those at the end would never be asked for: pages that give links without end leave no more than these.
    const size_t room = m_downloads < kMostDownloads ? size_t(kMostDownloads - m_downloads) : 0;
    if (list.size() <= room)
        return true;
    list.Remove(list.size() - 1);
    // Remembered so that DoTask reports the limit even if the lists are empty when it is reached.
    m_leftUntried = true;
    return atFront && room > 0;
}

bool CFindFullTextEngine::AddCandidatePdfLink(const FullTextUrl& link, bool decode)
{
    // The host is checked first, and an excluded link is noted in the statistics by that check.
    return !LinkHasExcludedHost(link) && AddCandidate(link, m_candidatePdfLinks, false, decode);
}

bool CFindFullTextEngine::AddCandidateLink(const FullTextUrl& link, bool atFront, bool decode)
{
    return !LinkHasExcludedHost(link) && AddCandidate(link, m_candidateLinks, atFront, decode);
}

bool CFindFullTextEngine::AddCandidateLinksToList(FullTextUrlList& dest, const FullTextUrlList& src,
                                                  bool keepOrderAtFront)
{
    bool added = false;
    const auto& links = src.links();
    const auto add = [&](const FullTextUrl& link) {
        if (!LinkHasExcludedHost(link))
            added |= AddCandidate(link, dest, keepOrderAtFront, false);
    };
    // Each insertion at the front goes before the last one, so the source is walked backwards: C,
    // B, A inserted in turn stand as A, B, C before the older links.
    if (keepOrderAtFront)
        std::for_each(links.rbegin(), links.rend(), add);
    else
        std::ranges::for_each(links, add);
    return added;
}

bool CFindFullTextEngine::AddCandidateLinks(const FullTextUrlList& links, bool keepOrderAtFront)
{
    return AddCandidateLinksToList(m_candidateLinks, links, keepOrderAtFront);
}

bool CFindFullTextEngine::AddCandidatePdfLinks(const FullTextUrlList& links, bool keepOrderAtFront)
{
    return AddCandidateLinksToList(m_candidatePdfLinks, links, keepOrderAtFront);
}

bool CFindFullTextEngine::AddScrapedAbstractLink(const FullTextUrl& link)
{
    m_stats.FoundURL(link.m_strUrl);
    // Remembers the service of the first link, since that is the link that AttachFullTextUrl
    // takes.
    if (m_abstractLinks.empty())
        m_abstractService = m_service;
    // No list of visited links is passed: the page itself is the link, and it has just been
    // visited.
    return AddLinkToList(link, m_abstractLinks, false, false, nullptr);
}

// Asks for the same address once more, ahead of the other PDF links, but once per host, so that a
// page that asks for a retry each time can't keep the search going round.
bool CFindFullTextEngine::AddRetryLink()
{
    std::wstring host;
    LinkText::GetHostFromUrl(m_download.url.m_strUrl, host, true);
    if (!m_retriedHosts.insert(host).second)
        return false;
    // AddCandidate refuses visited links, so the address is taken off that list first.
    m_visitedLinks.Remove(m_download.originalUrl.m_strUrl);
    FullTextUrlList one;
    one.Insert(m_download.originalUrl, false);
    AddCandidateLinksToList(m_candidatePdfLinks, one, true);
    return true;
}

bool CFindFullTextEngine::LinkHasExcludedHost(const FullTextUrl& link)
{
    std::wstring host;
    // A link in which no host is found isn't excluded.
    if (!LinkText::GetHostFromUrl(link.m_strUrl, host, true))
        return false;
    const DomainAccessRules& rules = m_rules.domainAccess;
    bool excluded = Rules::ContainsStringInSet(host, rules.excluded);
    // When the host itself isn't listed, the key that the access rules make of it is looked up,
    // ending with "/".
    if (!excluded) {
        std::wstring key;
        rules.MakeHostKey(host, key);
        if (!key.ends_with(L'/'))
            key += L'/';
        excluded = !key.empty() && key != host && Rules::ContainsStringInSet(key, rules.excluded);
    }
    if (excluded)
        m_stats.AddExcludedLink(link.m_strUrl);
    return excluded;
}

// Pages and PDFs.

bool CFindFullTextEngine::DownloadedDataIsPdf() const
{
    if (m_download.data.empty())
        return false;
    std::wstring type = Rules::Lower(m_download.contentType);
    // Parameters are cut off, so "application/pdf; name=x" is read as "application/pdf".
    type = type.substr(0, type.find(L';'));
    if (type == L"application/pdf")
        return true;
    // A label that says merely "bytes" needs support: a file name in .pdf, or PDF data from an
    // address in .pdf. Text and XHTML are pages whatever they hold, and other labels are judged by
    // data and address.
    if (type == L"application/octet-stream")
        return IsExplicitPdfOctetStream() || IsImplicitPdfData();
    if (type.starts_with(L"text/") || type.starts_with(L"application/xhtml+xml"))
        return false;
    return IsImplicitPdfData();
}

bool CFindFullTextEngine::IsExplicitPdfOctetStream() const
{
    const std::wstring name = Rules::Lower(m_download.fileName);
    const size_t at = name.find(L".pdf");
    // The suffix must end the name: "paper.pdf" passes, "paper.pdf.zip" doesn't.
    return at != std::wstring::npos && at + 4 == name.size();
}

bool CFindFullTextEngine::IsImplicitPdfData() const
{
    const std::wstring& url = m_download.url.m_strUrl;
    // Stricter than HasPdfHeader: the marker has to be at the very start. The length is checked
    // before the last four characters are taken.
    return m_download.data.starts_with("%PDF") && url.size() >= 4 &&
           Rules::Lower(url.substr(url.size() - 4)) == L".pdf";
}

bool CFindFullTextEngine::IsAttachablePdf() const
{
    // Whatever its label says, only a successful reply that is a PDF is attached.
    return m_download.status >= kFirstSuccess && m_download.status <= kLastSuccess &&
           HasPdfHeader(m_download.data);
}

void CFindFullTextEngine::HandleCandidate()
{
    // A reply labelled as a PDF that fails the second check, such as an error page, is read below
    // as a page and may still give links.
    if (DownloadedDataIsPdf() && IsAttachablePdf())
        return CopyFileToDatabase();
    if (!m_download.url.m_strUrl.empty() && !m_download.data.empty())
        GetUrlsFromProviderHtml();
}

// Runs the signatures that match the page over it, in the order of the rules; each may add links
// to the candidates through this engine. Several can apply to one page, until one of them ends the
// session.
int CFindFullTextEngine::GetUrlsFromProviderHtml()
{
    if (m_download.data.empty())
        return 0;
    const FullTextUrl& current = m_download.url;
    m_stats.ScraperStart(current.m_strUrl);
    const PageText page(m_download.data, Utf8(m_download.charset));
    for (const auto& signature : m_rules.signatures.all()) {
        if (!signature->MatchesFilter(current.m_strUrl, page, m_rules.domainAccess))
            continue;
        LinkSignature::LinkStats& counters = signature->stats();
        ++counters.filterMatches;
        const LinkSignature::Properties& p = signature->properties();
        const FullTextUrl pageLink =
            p.abstractRole ? FullTextUrl(current.m_strUrl, current.m_strUrl, true, p.linkableAbstract)
                           : current;
        int count = 0;
        // The signature matched the page but gave nothing, which is counted as such, and the next
        // one is tried.
        if (!signature->Apply(*this, page, pageLink, count)) {
            m_stats.ScraperSignatureMatch(signature->id(), signature->name(), 0, 0);
            continue;
        }
        if (p.linkableAbstract)
            AddScrapedAbstractLink(pageLink);
        const bool retried = signature->AutoRetryUrl(*this, count);
        ++counters.pagesWithLinks;
        counters.links += count;
        m_stats.ScraperSignatureMatch(signature->id(), signature->name(), 1, count);
        // One kind ends the reading as soon as it has links, the other only if it also caused a
        // retry; after any other signature the rest are still tried.
        if (p.sessionEnd == LinkSignature::kOnGotLinks ||
            (p.sessionEnd == LinkSignature::kOnGotRetry && retried))
            break;
    }
    return m_stats.ScraperEnd();
}

void CFindFullTextEngine::CopyFileToDatabase()
{
    // The library writes the file and the record in its own time; the record waits for its answer, which
    // the next slice takes (kAttachedPdf).
    const FullTextUrl current = m_download.url;
    FullTextFile file;
    // A PDF held in a file is handed over by its path, together with the folder, whose ownership
    // goes along; a short one goes as bytes. Both are moved out, since the engine has no more use
    // for them.
    if (m_download.folder)
        file = {.folder = std::move(m_download.folder), .path = m_download.file->fileName()};
    else
        file.bytes = std::exchange(m_download.data, {});
    // With this type and no complete flag the engine counts as waiting until AttachFullTextPdf
    // sets it. The address was copied above because the reset clears it.
    ResetDownload(kAttachedPdf);
    m_download.originalUrl = m_download.url = current;
    m_attaching = std::make_shared<const std::function<void(bool)>>(
        [this, current](bool attached) { AttachFullTextPdf(current, attached); });
    // The address goes to the record only where the link is marked as linkable.
    m_sink->OnAttachFile(m_id, m_fileName, current.m_bLinkable ? current.m_strUrl : std::wstring(),
                         std::move(file), false, m_attaching);
}

void CFindFullTextEngine::AttachFullTextPdf(const FullTextUrl& current, bool attached)
{
    m_attaching.reset();
    // Where a record may take several, one that the library refuses leaves those it took attached.
    const bool before = m_attachedPdf;
    m_attachedPdf = before || attached;
    m_stats.FoundPDF(current.m_bLinkable, current.m_strUrl);
    // The result is noted with the first PDF that is taken, so further ones don't name a second
    // result.
    if (!before && m_attachedPdf)
        m_stats.ServiceResult(Stats::kFoundPdf, m_service, current.m_bLinkable, current.m_strUrl);
    SetTaskComplete();
}

// PubMed.

bool CFindFullTextEngine::GetPmid(std::wstring& pmid, bool& confirmed) const
{
    confirmed = false;
    if (!ExtractPmidCandidate(FieldText(m_record.record, Field::AccessionNumber), pmid))
        return false;
    const std::wstring& url = m_record.record.GetField(Field::Url).text();
    confirmed =
        Rules::ContainsStringInSet(url, m_rules.pubmed.pmidHosts) && url.find(pmid) != std::wstring::npos;
    return true;
}

// A confirmed number is asked for its links directly; FindFullTextFromPubMedPmidEsearch also takes
// an unconfirmed one, which PubMed first has to find together with other data of the record.
bool CFindFullTextEngine::FindFullTextFromPubMedPmid()
{
    std::wstring pmid;
    bool confirmed = false;
    return m_canQueryPubMed && GetPmid(pmid, confirmed) && confirmed && PreparePubMedPmidQuery(pmid);
}

bool CFindFullTextEngine::FindFullTextFromPubMedPmidEsearch()
{
    std::wstring pmid;
    bool confirmed = false;
    return m_canQueryPubMed && GetPmid(pmid, confirmed) && PreparePubMedPmidEsearchQuery(pmid);
}

bool CFindFullTextEngine::PreparePubMedPmidQuery(const std::wstring& pmid)
{
    const std::wstring subquery = PubmedRules::MakeElinkSubquery(pmid);
    if (subquery.empty())
        return false;
    AddPubmedQueryToBatchHandler(kPubMedElinkReply, pmid, subquery);
    return true;
}

bool CFindFullTextEngine::PreparePubMedPmidEsearchQuery(const std::wstring& pmid)
{
    const QMRecord& r = m_record.record;
    const std::wstring page = PubMedValue(StartPage(r));
    const std::wstring author = PubMedValue(Normalized(FirstAuthor(r.GetField(Field::Author).text())));
    if (page.empty() && author.empty())
        return false;
    const std::wstring year = PubMedValue(FieldText(r, Field::Year));
    const std::wstring volume = PubMedValue(FieldText(r, Field::Volume));
    const std::wstring issue = PubMedValue(FieldText(r, Field::Number));
    // Adds up how many of the three are there: page 123 with volume 7 and year 2001 gives 2 and is
    // enough without the author. Page and volume alone give 1, and then author and year are both
    // required.
    const bool locator = !page.empty() && (!volume.empty() + !issue.empty() + !year.empty()) >= 2;
    if (!locator && (author.empty() || year.empty()))
        return false;
    const std::wstring subquery = m_rules.pubmed.terms.MakePmidSubquery(
        pmid, page, locator ? std::wstring() : author, year, volume, issue, m_rules.pubmed.esearch);
    if (subquery.empty())
        return false;
    AddPubmedQueryToBatchHandler(kPubMedPmidReply, pmid, EncodePubMedEsearchSubquery(subquery));
    return true;
}

// Searches without a PMID, so it asks for more: an author, an ISSN or journal, a volume and a
// page. Issue and year may be empty.
bool CFindFullTextEngine::PreparePubMedPlainEsearchQuery()
{
    const QMRecord& r = m_record.record;
    const std::wstring author = PubMedValue(Normalized(FirstAuthor(r.GetField(Field::Author).text())));
    const std::wstring issn = PubMedValue(Issn(r));
    const std::wstring journal = PubMedValue(FieldText(r, Field::SecondaryTitle));
    if (author.empty() || (issn.empty() && journal.empty()))
        return false;
    const std::wstring page = PubMedValue(StartPage(r));
    const std::wstring volume = PubMedValue(FieldText(r, Field::Volume));
    if (page.empty() || volume.empty())
        return false;
    const std::wstring subquery = m_rules.pubmed.terms.MakePlainSubquery(
        author, issn, journal, volume, PubMedValue(FieldText(r, Field::Number)), page,
        PubMedValue(FieldText(r, Field::Year)), m_rules.pubmed.esearch);
    if (subquery.empty())
        return false;
    // The empty key leaves m_pmid empty, by which FindFullTextFromPubMedEsearchXml knows that any
    // PMID in the reply will do.
    AddPubmedQueryToBatchHandler(kPubMedPlainReply, {}, EncodePubMedEsearchSubquery(subquery));
    return true;
}

// Queues the subquery with those of other records and sets the engine to waiting. The key is kept
// in m_pmid to find this record's part in the shared reply.
void CFindFullTextEngine::AddPubmedQueryToBatchHandler(DownloadType type, const std::wstring& key,
                                                       const std::wstring& subquery)
{
    // Once one query is queued, the PubMed services still to come start none of their own. The
    // follow-up from a search reply to its links calls PreparePubMedPmidQuery directly and isn't
    // held back.
    m_canQueryPubMed = false;
    m_pmid = key;
    m_tasks.batches().AddTask(this, type, key, subquery);
    ResetDownload(type);
    m_tasks.wake();
}

// Null for a type that isn't a PubMed query; the callers then answer that no download is possible,
// or that there is nothing to wait for.
const std::wstring* CFindFullTextEngine::BatchHost(int type) const
{
    const PubmedRules& rules = m_rules.pubmed;
    return type == kPubMedElinkReply                               ? &rules.elink.prefix
           : type == kPubMedPmidReply || type == kPubMedPlainReply ? &rules.esearch.prefix
                                                                   : nullptr;
}

bool CFindFullTextEngine::CanPerformDownloadForBatchHandler(int type)
{
    const std::wstring* host = BatchHost(type);
    std::wstring domainKey, hostKey;
    return host && m_tasks.pacing().CanObtainAccess(*host, m_taskId, domainKey, hostKey, true);
}

double CFindFullTextEngine::BatchHostOpensIn(int type) const
{
    const std::wstring* host = BatchHost(type);
    return host ? m_tasks.pacing().OpensIn(*host, m_taskId) : 0;
}

void CFindFullTextEngine::PerformDownloadForBatchHandler(const std::vector<std::wstring>& subqueries,
                                                         int type, int batchId)
{
    const PubmedRules& rules = m_rules.pubmed;
    const UrlQueryTemplate& query = type == kPubMedElinkReply ? rules.elink : rules.esearch;
    FullTextUrl url;
    Rules::MakeQueryUrl(query, subqueries, url);
    // The engine lends itself to fetch a batch for several records. Its own type is saved, because
    // Download puts kBatchedDownload in its place, and is restored when the batch's reply is read.
    m_savedBatchType = static_cast<DownloadType>(type);
    m_batchIndex = batchId;
    Download(url, kBatchedDownload);
}

void CFindFullTextEngine::ReceiveDownloadFromBatchHandler(const std::string& data, const std::wstring& url,
                                                          const std::wstring& contentType,
                                                          const std::wstring& fileName)
{
    if (m_cancelled)
        return;
    // When the engine that fetched the batch hasn't yet taken its own reply, its share replaces it.
    if (m_download.type == kBatchedDownload) {
        m_download.type = m_savedBatchType;
        m_savedBatchType = kNoStep;
        m_batchIndex = -1;
    }
    // Fills m_download as a download of the engine's own would, so that the next slice reads the
    // share by the type of the query.
    m_download.data = data;
    m_download.url.m_strUrl = url;
    m_download.contentType = contentType;
    m_download.fileName = fileName;
    m_download.status = kFirstSuccess;
    SetTaskComplete();
}

// Takes the PMID that the search found and goes on to ask for its links. The reply is used only if
// it is unambiguous about its count and lists every hit: a count of 40 with 20 numbers listed is
// dropped.
void CFindFullTextEngine::FindFullTextFromPubMedEsearchXml()
{
    const PubmedRules& rules = m_rules.pubmed;
    const CXMLTree tree(m_download.data);
    const CElementCollection counts = tree.select(rules.countQuery);
    if (counts.size() != 1)
        return;
    const long count = Rules::Number(counts.front().text());
    if (count <= 0)
        return;
    const CElementCollection ids = tree.select(rules.pmidQuery);
    if (static_cast<long>(ids.size()) != count)
        return;
    for (const CElement& id : ids) {
        std::wstring pmid;
        // When a number was asked for, the reply has to contain that same one; a plain search
        // takes the first valid one.
        if (ExtractPmidCandidate(id.text(), pmid) && (m_pmid.empty() || pmid == m_pmid)) {
            PreparePubMedPmidQuery(pmid);
            return;
        }
    }
}

bool CFindFullTextEngine::GetCandidatesFromPubMedElinkXml()
{
    bool any = false;
    // Every rule is applied, also after one has given links, since "|=" doesn't cut the evaluation
    // short.
    for (const PubmedRules::ElinkReplyRule& rule : m_rules.pubmed.elinkRules)
        any |= GetCandidatesFromPubMedElinkXmlAndRule(rule);
    return any;
}

bool CFindFullTextEngine::GetCandidatesFromPubMedElinkXmlAndRule(const PubmedRules::ElinkReplyRule& rule)
{
    const CXMLTree tree(m_download.data);
    const CElement list = tree.first(rule.query);
    if (!list)
        return false;
    // Gives the first child with one of the names, or an empty element.
    const auto firstNamed = [](const CElement& parent, const std::set<std::wstring>& names) {
        for (const CElement& child : parent.children()) {
            if (names.contains(child.name()))
                return child;
        }
        return CElement();
    };
    for (const CElement& set : list.children()) {
        if (!rule.idUrlSetNames.contains(set.name()))
            continue;
        std::wstring id = firstNamed(set, rule.idNames).text();
        CFullTextScraper::TrimWhiteSpace(id);
        // The reply can cover the records of a whole batch; the part with this engine's own number
        // is the one read.
        if (id != m_pmid)
            continue;
        FullTextUrlList preferredHost, preference, other;
        bool added = false;
        for (const CElement& object : set.children()) {
            if (!rule.objUrlNames.contains(object.name()))
                continue;
            std::wstring address = firstNamed(object, rule.urlNames).text();
            CFullTextScraper::TrimWhiteSpace(address);
            if (address.empty())
                continue;
            bool fullText = false, pdf = false, preferred = false;
            for (const CElement& attribute : object.children()) {
                if (!rule.attributeNames.contains(attribute.name()))
                    continue;
                const std::wstring text = attribute.text();
                if (rule.fullTextTexts.contains(text))
                    fullText = true;
                else if (rule.pdfTexts.contains(text))
                    pdf = true;
                else if (rule.preferenceTexts.contains(text))
                    preferred = true;
            }
            LinkText::AdjustLinkPercentEncoding(address);
            const FullTextUrl link(address, m_download.url.m_strSourceUrl, false, false);
            // A PDF link goes straight to the PDF candidates. A full-text link is sorted into one
            // of three groups, PubMed Central, preferred or other, and one that is neither is
            // dropped.
            if (pdf)
                added |= AddCandidatePdfLink(link, false);
            else if (fullText)
                (Rules::ContainsStringInSet(address, m_rules.pubmed.pubmedCentralHosts) ? preferredHost
                 : preferred                                                            ? preference
                                                                                        : other)
                    .Insert(link, false);
        }
        // The groups are appended one after another, which sets the order in which their pages are
        // asked for.
        for (const FullTextUrlList* part : {&preferredHost, &preference, &other})
            added |= AddCandidateLinksToList(m_candidateLinks, *part, false);
        return added;
    }
    return false;
}

// DOI.

bool CFindFullTextEngine::FindFullTextFromDoi()
{
    // Every DOI in the field becomes a candidate. No download starts here; DoTask takes the links
    // from the list in its next steps.
    const std::wstring text = FieldText(m_record.record, Field::Doi);
    size_t position = 0;
    std::wstring doi;
    bool any = false;
    while (ExtractNextDoi(text, position, doi, m_rules.doi))
        any |= GetProvidersFromDoi(doi);
    return any;
}

bool CFindFullTextEngine::GetProvidersFromDoi(const std::wstring& doi)
{
    FullTextUrl link;
    if (!Rules::MakeQueryUrl(m_rules.doi.query.prefix, m_rules.doi.query.suffix, doi, link))
        return false;
    LinkText::AdjustLinkPercentEncoding(link);
    size_t prefix = 0, suffix = 0;
    // Encoding begins behind the first slash of the DOI, so the address, the prefix and that slash
    // stay as they are.
    if (FindDoiParts(link.m_strUrl, prefix, suffix))
        LinkText::PercentEncodeSpecificChars(link.m_strUrl, LinkText::kEncodedReserved, suffix);
    return AddCandidateLink(link, false, false);
}

// OpenURL and the rules.

namespace {

// Those that the process holds for the service, by their names in any case.
std::vector<CLinksSoapServer::Cookie> CookiesFor(const std::string& endpoint)
{
    std::vector<CLinksSoapServer::Cookie> cookies;
    for (const QNetworkCookie& cookie :
         QMURL::SharedCookies::jar().cookiesForUrl(QUrl(QString::fromStdString(endpoint))))
        cookies.emplace_back(cookie.name().toStdString(), cookie.value().toStdString());
    std::ranges::sort(cookies, [](const auto& a, const auto& b) {
        return QString::fromStdString(a.first).compare(QString::fromStdString(b.first), Qt::CaseInsensitive) <
               0;
    });
    return cookies;
}

struct LinksReply {
    std::string text;
    std::vector<CLinksSoapServer::Cookie> cookies;
};

} // namespace

// Runs a call to the links service on the worker and treats its answer like a download: the text
// goes into m_download and the manager is woken. Success and failure both end in `done`, so the
// step can't be left waiting once the worker answers.
void CFindFullTextEngine::QueryLinksService(DownloadType type,
                                            std::function<std::string(CLinksSoapServer&)> call)
{
    ResetDownload(type);
    // The rules are fetched as a download, as the service's description before them.
    m_stats.ActionStart(type == kOpenURLQuery ? Stats::kOpenURLQuery
                        : type == kRulesData  ? Stats::kDownload
                                              : Stats::kLinksQuery,
                        {});
    const auto done = [this, endpoint = m_linksEndpoint](const LinksReply& reply) {
        // The deadline belongs to this call and must not run on into the next one.
        m_linksDeadline.stop();
        m_linksCall.reset();
        // The service's session, begun by one call, is known to the next.
        QList<QNetworkCookie> cookies;
        for (const auto& [name, value] : reply.cookies)
            cookies.append(QNetworkCookie(QByteArray::fromStdString(name), QByteArray::fromStdString(value)));
        QMURL::SharedCookies::jar().setCookiesFromUrl(cookies, QUrl(QString::fromStdString(endpoint)));
        m_download.data = reply.text;
        m_download.status = kFirstSuccess;
        m_stats.ActionEnd(static_cast<long>(reply.text.size()));
        SetTaskComplete();
    };
    // Shared between the member, through which the call can be cancelled, and the worker, whose
    // copy keeps the server alive while it runs.
    m_linksCall = std::make_shared<CLinksSoapServer>(m_linksEndpoint, CookiesFor(m_linksEndpoint));
    // Each wait for the service is bounded by the receive time-out; so is the whole of the call, its
    // sign-in and second question included. A time-out of none bounds neither: only the user's stop ends it.
    long seconds = 0;
    CSitePrefs::GetSetting(CSitePrefs::kReceiveTimeout, seconds);
    if (seconds > 0)
        m_linksDeadline.start(std::chrono::seconds(seconds));
    // A failed call is an empty reply, which the step reads as such.
    m_worker.InvokeAsynch<LinksReply>(
        [call = std::move(call), server = m_linksCall] {
            // The cookies are read after the call, since the call may begin the session that they
            // carry.
            std::string text = call(*server);
            return LinksReply{std::move(text), server->Cookies()};
        },
        done, [done](const std::exception_ptr&) { done({}); });
}

bool CFindFullTextEngine::FindFullTextFromLinksService()
{
    // Both the text of the reference and the endpoint, which an earlier fetch of the rules has
    // found, are needed.
    if (m_record.referenceText.empty() || m_linksEndpoint.empty())
        return false;
    QueryLinksService(kLinksQuery, [records = m_record.referenceText](CLinksSoapServer& server) {
        try {
            return server.GetFullText(records);
        } catch (const CSoapException& failure) {
            // Only a refusal for want of a session leads to the sign-in; any other fault goes on
            // to the worker and ends as an empty reply.
            if (!CLinksSoapServer::IsAuthorizationFault(failure))
                throw;
        }
        // The service wants a session: it is begun once, and the question asked once more.
        server.Authenticate();
        return server.GetFullText(records);
    });
    return true;
}

bool CFindFullTextEngine::FindFullTextFromOpenURL()
{
    std::wstring resolver;
    // The resolver is asked for last, when the reference and the endpoint are known to be there.
    if (m_record.referenceText.empty() || m_linksEndpoint.empty() || !m_tasks.CanUseOpenURLResolver(resolver))
        return false;
    QueryLinksService(kOpenURLQuery,
                      [records = m_record.referenceText, resolver = Utf8(resolver)](
                          CLinksSoapServer& server) { return server.GetOpenURL(records, resolver); });
    return true;
}

// Sorts the links by their class: PDFs and provider pages become candidates at once, while those
// of the resolver are held back and added last.
bool CFindFullTextEngine::GetCandidatesFromLinkServicesXml()
{
    const CXMLTree tree(m_download.data);
    FullTextUrlList resolverLinks;
    bool added = false;
    for (const CElement& link : tree.select(L"links.record.link")) {
        std::wstring href = link.attribute(L"href");
        if (href.empty())
            continue;
        LinkText::AdjustLinkPercentEncoding(href);
        const FullTextUrl candidate(href, m_download.url.m_strSourceUrl, false, false);
        const std::wstring& kind = link.attribute(L"class");
        if (kind == L"pdf")
            added |= AddCandidatePdfLink(candidate, false);
        else if (kind == L"provider-html" && link.attribute(L"type") == L"openurl")
            resolverLinks.Insert(candidate, false);
        else if (kind == L"provider-html")
            added |= AddCandidateLink(candidate, false, false);
    }
    // Provider pages before the resolver.
    added |= AddCandidateLinksToList(m_candidateLinks, resolverLinks, false);
    // A reply with a "links" element and no usable link just means that nothing was found. One
    // without that element isn't what was asked for, so its text is logged.
    if (!added && !tree.first(L"links"))
        m_stats.LogError(Stats::kUnexpectedLinks, QString::fromStdString(m_download.data).toStdWString());
    return added;
}

bool CFindFullTextEngine::GetCandidatesFromLinkServicesOpenURLXml()
{
    std::string reply = m_download.data;
    // Parsing the wrapped text once turns "&lt;links&gt;" back into "<links>", which can then be
    // parsed as a tree.
    if (reply.starts_with("&lt;")) {
        // Sent as text: its markup escaped.
        const CXMLTree wrapped("<xml>" + reply + "</xml>");
        reply = Utf8(wrapped.first(L"xml").text());
    }
    const CXMLTree tree(reply);
    bool any = false;
    for (const CElement& link : tree.select(L"links.record.link")) {
        std::wstring href = link.attribute(L"href");
        if (href.empty() || link.attribute(L"class") != L"provider-html" ||
            link.attribute(L"type") != L"openurl")
            continue;
        // When the rules adapt the address, the resolver's page is fetched now and read by its own
        // rules, and the remaining links are left. Otherwise the link becomes an ordinary
        // candidate.
        if (m_rules.openurl.AdjustQueryArgs(href, m_rules.domainAccess)) {
            Download(FullTextUrl(href, m_download.url.m_strSourceUrl, false, false), kResolverPage);
            return true;
        }
        any |= AddCandidateLink(FullTextUrl(href, m_download.url.m_strSourceUrl, false, false), false, false);
    }
    if (!any)
        m_stats.LogError(Stats::kUnexpectedOpenURL, QString::fromStdString(m_download.data).toStdWString());
    return any;
}

// First of three steps: the service's description, then its endpoint, then the rules. Each way out
// reports to SetEndpointAndSignatures, with empty values where a step failed.
void CFindFullTextEngine::DownloadSignatures()
{
    m_linksEndpoint.clear();
    const std::string server = QMWebAddresses::EnsureServerScheme(Utf8(m_linksServer));
    std::string wsdl;
    if (!QMWebAddresses::GetWSDLAddress(server, wsdl, "/wsdl?service=linksservices"))
        return m_tasks.SetEndpointAndSignatures(m_linksServer, {}, {});
    ResetDownload(kWsdl);
    m_download.originalUrl = m_download.url =
        FullTextUrl(QString::fromStdString(wsdl).toStdWString(),
                    QString::fromStdString(server).toStdWString(), false, false);
    m_stats.ActionStart(Stats::kDownload, m_download.url.m_strUrl);
    // Started directly rather than by Download, so it neither waits for a domain nor counts among
    // the downloads.
    m_get = std::make_unique<QMURL::HttpGet>(QString::fromStdString(wsdl),
                                             static_cast<QMURL::HttpGet::Sink&>(*this));
}

void CFindFullTextEngine::GetSoapEndpointFromWsdl()
{
    // The description is read as the online library's is, without its entities, so that it can't make us read
    // files or other servers; of several ports the first is asked.
    std::wstring endpoint = QString::fromStdString(QMWebAddresses::ParseEndPoint(m_download.data))
                                .section('\n', 0, 0)
                                .toStdWString();
    CFullTextScraper::TrimWhiteSpace(endpoint);
    // Only a service that is reached securely, or on this machine, is asked for rules.
    if (endpoint.empty() || !QMWebAddresses::IsPermittedAddress(Utf8(endpoint))) {
        // What came in place of its description, where something came.
        std::wstring answer;
        // Chooses the explanation: an error status, a description without an endpoint, or an
        // endpoint that isn't permitted. With no status at all the answer stays empty.
        if (m_download.status >= kFirstErrorStatus)
            answer = wLocalString("IDS_FULLTEXT_LINKS_STATUS", m_download.status);
        else if (m_download.status > 0 && endpoint.empty())
            answer = wLocalString("IDS_FULLTEXT_LINKS_NO_ENDPOINT");
        else if (m_download.status > 0)
            answer = wLocalString("IDS_FULLTEXT_LINKS_INSECURE_ENDPOINT", endpoint);
        return m_tasks.SetEndpointAndSignatures(m_linksServer, {}, {}, answer);
    }
    // Set only after the check, because QueryLinksService sends its call to this address.
    m_linksEndpoint = Utf8(endpoint);
    QueryLinksService(kRulesData, [](CLinksSoapServer& server) { return server.GetFullTextSignature(); });
}

void CFindFullTextEngine::GotSignatures()
{
    // Read without entities, like every reply.
    const CXMLTree tree(m_download.data);
    const CElementCollection signatures = tree.select(L"xml.signature");
    // Exactly one signature element is expected; with none or several the rules are reported
    // empty, along with the endpoint.
    const std::string rules = signatures.size() == 1 ? Utf8(signatures.front().text()) : std::string();
    m_tasks.SetEndpointAndSignatures(m_linksServer, m_linksEndpoint, rules);
}

// The log.

void CFindFullTextEngine::Log(const std::string& text) const
{
    if (!m_logging)
        return;
    // Opened and closed for every entry, so the file holds all that was written up to the last
    // one.
    QFile file(Platform::Folders::logs(kLogFolder) + QString("/FFTTask_%1.log").arg(m_taskId));
    if (Platform::Folders::openLog(file, QIODevice::WriteOnly | QIODevice::Append))
        file.write(text.data(), static_cast<qint64>(text.size()));
}

void CFindFullTextEngine::DoLogSearchContext() const
{
    if (!m_logging || !m_id)
        return;
    // Entries are appended, so the log that an earlier task left under the same number is removed
    // before the first one.
    QFile::remove(Platform::Folders::logs(kLogFolder) + QString("/FFTTask_%1.log").arg(m_taskId));
    std::string services;
    for (const ScrapingRules::ServiceType service : m_services)
        services += std::to_string(service) + ", ";
    std::string text = "Task ID:      " + std::to_string(m_taskId) +
                       "\nVersion:      " + CFullTextStats::Release() +
                       "\nReference:    " + m_record.referenceText + "\nFileName:     " + Utf8(m_fileName) +
                       "\nServices:     " + services;
    // The two addresses are logged only for a search that has the OpenURL service on its list.
    if (std::ranges::find(m_services, ScrapingRules::kOpenURL) != m_services.end()) {
        std::wstring resolver, authenticate;
        m_tasks.settings().GetOpenURLResolver(resolver);
        m_tasks.settings().GetAuthenticationUrl(authenticate);
        text += "\nOpenURL:      " + Utf8(resolver) + "\nAuthenticate: " + Utf8(authenticate);
    }
    Log(text + "\n\n\n");
}

void CFindFullTextEngine::DoLogDownloadedContent() const
{
    if (m_fileName.empty())
        return;
    // The head of the body: a PDF's bytes say nothing that its first ones don't.
    const size_t logged = std::min(m_download.data.size(), kBodyHead);
    // Counted from all that was received, not from what memory holds: 5000000 bytes with 65536
    // logged give "4934464 more bytes", also for a PDF that went into a file.
    const qint64 rest = m_download.size - static_cast<qint64>(logged);
    Log("\nOriginal URL: " + Utf8(m_download.originalUrl.m_strUrl) + "\nRedirectURL:  " +
        Utf8(m_download.url.m_strUrl) + "\nStatus:       " + std::to_string(m_download.status) +
        "\nType:         " + Utf8(m_download.contentType) + "\nLength:       " +
        (m_download.expectedLength < 0 ? std::string("not given")
                                       : std::to_string(m_download.expectedLength)) +
        "\nReceived:     " + std::to_string(m_download.size) + "\nDownloaded Content: \n" +
        m_download.data.substr(0, logged) +
        (rest > 0 ? "\n[" + std::to_string(rest) + " more bytes]" : std::string()));
}
