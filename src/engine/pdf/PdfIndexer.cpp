/*
 * Keeps a cache of PDF texts up to date in slices of idle time, and searches it. Record and file
 * events put links into m_waiting or ask for a survey; work() then takes links out, compares
 * stamps and has at most one file read at a time, held in m_reading. A search first lets a few
 * changed files be read, then tests the cached texts. When the cache fails, discardCache drops all
 * of this state together.
 */
#include "engine/pdf/PdfIndexer.h"

#include "engine/core/Guard.h"
#include "engine/core/IdleService.h"
#include "engine/core/RecordView.h"
#include "engine/query/TextMatcher.h"
#include "engine/store/Library.h"
#include "engine/store/files/FileUse.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/QtText.h"

using namespace std::chrono_literals;

namespace Engine {

namespace {

constexpr const char* kCacheName = "pdf-text.cache";
constexpr int kChecksPerSlice = 100;
// A search waits for a file that has just been attached or annotated, but not for a library of them.
constexpr std::size_t kMaxFilesToWaitFor = 4;
constexpr auto kWaitForFile = 1s;

bool isPdf(const FileLink& link)
{
    return link.field == Field::FileAttachments && ToQString(link.text).endsWith(".pdf", Qt::CaseInsensitive);
}

} // namespace

PdfIndexer::PdfIndexer(Library& library) : m_library(library)
{
    IdleService::instance().wake();
}

// startReading has already noted the file as read with an empty text. If that entry stayed after
// an unfinished reading, the file would count as current and its text would never be found.
PdfIndexer::~PdfIndexer()
{
    if (m_reading && m_cache)
        (void)Guard([this] { m_cache->remove(m_reading->link); });
}

bool PdfIndexer::work()
{
    bool more = false;
    if (Guard([&] { more = advance(); }) == Status::Ok)
        return more;
    // After the first failure a survey is due, so another slice is asked for; after a second the
    // indexer rests.
    discardCache();
    return m_surveyDue;
}

void PdfIndexer::onRecordSaved(Transaction&, const RecordView&, const RecordView& record, TermUpdate)
{
    // The service is woken when the queue stops being empty; while links are waiting, that has
    // been done already.
    const bool wasIdle = m_waiting.empty();
    for (FileLink& link : FileLink::AllIn(Field::FileAttachments, record.text(Field::FileAttachments))) {
        if (isPdf(link))
            m_waiting.insert(std::move(link.text));
    }
    if (wasIdle && !m_waiting.empty())
        IdleService::instance().wake();
}

void PdfIndexer::onRecordsDeleted(Transaction&, std::span<const int>)
{
    // Another record may still use the same PDF, so nothing is removed here; the survey compares
    // the cache with all links in use.
    m_surveyDue = true;
    IdleService::instance().wake();
}

void PdfIndexer::onFileChanged(Transaction&, int, const std::string& link)
{
    if (!isPdf({Field::FileAttachments, link}))
        return;
    const bool wasIdle = m_waiting.empty();
    m_waiting.insert(link);
    if (wasIdle)
        IdleService::instance().wake();
}

void PdfIndexer::searchAttachments(const QueryTerm& term, std::span<const int> candidates,
                                   std::unordered_set<int>& hits)
{
    auto pdfs = attachedPdfs();
    // `candidates` must be in ascending order for the binary search. PDFs left without a candidate
    // are dropped next, which spares looking at their files.
    for (auto& [link, records] : pdfs)
        std::erase_if(records, [&](int record) { return !std::ranges::binary_search(candidates, record); });
    std::erase_if(pdfs, [](const auto& pdf) { return pdf.second.empty(); });

    // Without the cache the search still has the fields.
    const Status status = Guard([&] {
        std::vector<std::string> unread;
        for (const auto& [link, records] : pdfs) {
            if (!stampIfUnread(link).empty())
                unread.push_back(link);
        }
        readFewChanges(unread);

        TextMatcher matcher(term);
        for (const auto& [link, records] : pdfs) {
            if (cache().textMatches(link, [&](std::string_view text) { return matcher.matches(text); }))
                hits.insert(records.begin(), records.end());
        }
    });
    if (status != Status::Ok)
        discardCache();
    if (m_surveyDue || !m_waiting.empty())
        IdleService::instance().wake();
}

std::map<std::string, std::vector<int>> PdfIndexer::attachedPdfs() const
{
    std::map<std::string, std::vector<int>> pdfs;
    for (const auto& [record, link] : AllLinks(m_library)) {
        if (isPdf(link))
            pdfs[link.text].push_back(record);
    }
    return pdfs;
}

CPath PdfIndexer::fileOf(const std::string& link) const
{
    return m_library.dataFolder().fileOf({Field::FileAttachments, link});
}

std::string PdfIndexer::stampIfUnread(const std::string& link)
{
    const std::string stamp = PdfTextCache::StampOf(fileOf(link));
    return stamp.empty() || cache().isCurrent(link, stamp) ? std::string() : stamp;
}

bool PdfIndexer::advance()
{
    // While a file is being read nothing else starts. False lets the idle service rest, since the
    // extraction wakes it when done.
    if (m_reading) {
        const bool done = m_reading->extraction.isDone();
        if (done)
            finishReading();
        return done;
    }
    if (std::exchange(m_surveyDue, false))
        survey();
    // Links that are already current cost one check each, and up to 100 are passed in a slice. The
    // loop stops at the first that needs reading.
    for (int i = 0; i < kChecksPerSlice && !m_reading && !m_waiting.empty(); ++i)
        startReading(m_waiting.extract(m_waiting.begin()).value());
    return !m_reading && !m_waiting.empty();
}

void PdfIndexer::survey()
{
    std::set<std::string> links;
    for (const auto& [link, records] : attachedPdfs())
        links.insert(links.end(), link);
    // Asks whether the file exists because cache() would create it just to be pruned. A read-only
    // library's cache isn't pruned at all.
    if (!m_library.isReadOnly() && cacheFile().exists())
        cache().keepOnly(links);
    m_waiting.merge(links);
}

void PdfIndexer::startReading(const std::string& link)
{
    // An empty stamp means that the file is missing or its text is current, so a link queued twice
    // is read once.
    const std::string stamp = stampIfUnread(link);
    if (stamp.empty())
        return;
    // Noted as read beforehand, so that a file which crashes the reader doesn't do so at every start.
    cache().store(link, stamp, "");
    m_reading.emplace(Reading{link, stamp, PdfExtraction(fileOf(link))});
}

void PdfIndexer::finishReading()
{
    // Taken out of m_reading first, so that the next file can start and the text, which can be had
    // only once, isn't asked for again.
    Reading reading = *std::exchange(m_reading, std::nullopt);
    cache().store(reading.link, reading.stamp, reading.extraction.takeText());
}

void PdfIndexer::readFewChanges(const std::vector<std::string>& links)
{
    // Queued in any case: what isn't read in time here is left to the background, and what is read
    // is skipped there by its stamp.
    m_waiting.insert(links.begin(), links.end());
    if (links.size() > kMaxFilesToWaitFor)
        return;
    // Each round waits up to a second for the current reading, the first round for one that the
    // background may have begun. If it isn't done by then, the search goes on without the rest.
    // With four links, that makes five waits at most.
    for (auto next = links.begin();; startReading(*next++)) {
        if (m_reading && m_reading->extraction.isDone(kWaitForFile))
            finishReading();
        if (m_reading || next == links.end())
            return;
    }
}

CPath PdfIndexer::cacheFile() const
{
    return (m_scratch ? m_scratch->path() : m_library.dataFolder().path()) / kCacheName;
}

PdfTextCache& PdfIndexer::cache()
{
    if (m_cache)
        return *m_cache;
    // The copy lets the cache be written without touching the library. `original` is worked out
    // before m_scratch is set, because cacheFile() points into the scratch folder from then on. A
    // copy keeps the permissions of a write-protected file, so the owner's are added.
    if (m_library.isReadOnly() && !m_scratch) {
        const CPath original = cacheFile();
        Require(!m_scratch.emplace().path().empty(), Status::Failed);
        if (CFileUtils::copy(original, cacheFile()))
            std::filesystem::permissions(cacheFile().native(), std::filesystem::perms::owner_all);
    }
    // In a library from someone else, a link of this name could lead to any of the user's files.
    if (std::filesystem::is_symlink(cacheFile().native()))
        Require(CFileUtils::remove(cacheFile()), Status::WritePermission);
    return m_cache.emplace(cacheFile());
}

// A damaged cache is made again, but only once: the disk may be full.
void PdfIndexer::discardCache()
{
    // The connection is closed before its file is removed.
    m_cache.reset();
    m_reading.reset();
    m_waiting.clear();
    m_surveyDue = !std::exchange(m_rebuilt, true);
    // Without a scratch folder, the cache file of a read-only library is the library's own and is
    // left alone.
    if (m_surveyDue && (m_scratch || !m_library.isReadOnly()))
        CFileUtils::remove(cacheFile());
}

} // namespace Engine
