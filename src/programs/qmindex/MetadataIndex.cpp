#include "programs/qmindex/MetadataIndex.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

// Words are stored the faster, the more shards; the slower they are found.
constexpr int kShards = 4;
QString shardFile(const QString& folder, std::size_t shard)
{
    return QString("%1/References.%2.sqlite").arg(folder).arg(shard);
}

// Shares of a store that a shard may have waiting: a few hundred entries each, a few megabytes in all.
constexpr std::size_t kMostWaiting = 16;

// Every word as a string of its own, so that nothing in it is taken for an operator.
QString matchExpression(const QString& words)
{
    QStringList terms;
    for (QString word : words.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        terms << '"' + word.replace('"', "\"\"") + '"';
    return terms.join(' ');
}

} // namespace

// The contents hold every field of the record's type; every name among the contributors counts too, and a
// dictionary without contents is found by its title, keywords and abstract.
MetadataIndex::Entry MetadataIndex::entryOf(const QString& recordFile, const QVariantMap& metadata)
{
    QStringList texts = metadata.value("Contributors").toStringList();
    const QString contents = metadata.value("Contents").toString();
    if (!contents.isEmpty())
        texts << contents;
    else
        texts << metadata.value("Title").toString() << metadata.value("Keywords").toStringList()
              << metadata.value("Abstract").toString();
    return {recordFile, metadata.value("DisplayName").toString(), texts.join('\n').toUtf8()};
}

const QSet<QString>& MetadataIndex::keysRead()
{
    static const QSet<QString> keys{"Contributors", "Contents", "Title",
                                    "Keywords",     "Abstract", "DisplayName"};
    return keys;
}

QString MetadataIndex::defaultFolder()
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark/Index";
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

MetadataIndex::MetadataIndex(const QString& folder, IndexShard::Use use)
{
    // Without a count of its memory, SQLite takes no lock that is shared by the shards' threads.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        return true;
    }();
    (void)configured;
    // Side by side, as a find from the command line opens them all before it looks.
    m_shards.resize(kShards);
    eachShard([&](std::size_t shard) {
        m_shards[shard] = std::make_unique<IndexShard>(shardFile(folder, shard), use);
    });
}

// Each shard's file closes side by side with the others: the last connection to each puts its log away,
// which after a large run is hundreds of megabytes whose pages the system lets go of.
MetadataIndex::~MetadataIndex()
{
    m_queues.clear();
    eachShard([this](std::size_t shard) { m_shards[shard].reset(); });
}

QString MetadataIndex::identity() const
{
    QStringList shards;
    for (const auto& shard : m_shards)
        shards << shard->identity();
    return shards.join(' ');
}

bool MetadataIndex::isMadeAnew() const
{
    return std::ranges::any_of(m_shards, [](const auto& shard) { return shard->isMaking(); });
}

bool MetadataIndex::isMadeAnewAt(const QString& folder)
{
    for (int shard = 0; shard < kShards; ++shard) {
        if (IndexShard::isMadeAnewAt(shardFile(folder, std::size_t(shard))))
            return true;
    }
    return false;
}

std::size_t MetadataIndex::shardIndexOf(const QString& recordFile) const
{
    return qHash(recordFile, 0) % m_shards.size();
}

IndexShard& MetadataIndex::shardOf(const QString& recordFile) const
{
    return *m_shards[shardIndexOf(recordFile)];
}

void MetadataIndex::forget(const QString& recordFile)
{
    finishStoring();
    shardOf(recordFile).forget(recordFile);
}

void MetadataIndex::begin()
{
    for (const auto& shard : m_shards)
        shard->begin();
}

void MetadataIndex::eachShard(const std::function<void(std::size_t shard)>& work) const
{
    std::exception_ptr failure;
    std::mutex failing;
    {
        std::vector<std::jthread> threads;
        for (std::size_t shard = 0; shard < m_shards.size(); ++shard) {
            threads.emplace_back([&, shard] {
                try {
                    work(shard);
                } catch (...) {
                    const std::scoped_lock lock(failing);
                    failure = std::current_exception();
                }
            });
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Each shard flushes the words that it gathered, which is much of a long run's work, on a thread of its own.
void MetadataIndex::commit()
{
    finishStoring();
    eachShard([this](std::size_t shard) { m_shards[shard]->commit(); });
}

void MetadataIndex::store(std::span<const Entry> entries)
{
    begin();
    storeLater({entries.begin(), entries.end()});
    commit();
}

void MetadataIndex::storeLater(std::vector<Entry> entries)
{
    if (m_queues.empty()) {
        for (std::size_t shard = 0; shard < m_shards.size(); ++shard)
            m_queues.push_back(std::make_unique<WorkQueue>(kMostWaiting));
    }
    const auto all = std::make_shared<const std::vector<Entry>>(std::move(entries));
    std::vector<std::vector<const Entry*>> shares(m_shards.size());
    for (const Entry& entry : *all)
        shares[shardIndexOf(entry.recordFile)].push_back(&entry);
    // The last share of a store frees it, on its shard's thread.
    for (std::size_t shard = 0; shard < m_shards.size(); ++shard) {
        if (!shares[shard].empty())
            m_queues[shard]->add([&shard = *m_shards[shard], share = std::move(shares[shard]), all] {
                for (const Entry* entry : share)
                    shard.store(entry->recordFile, entry->displayName, entry->words);
            });
    }
}

void MetadataIndex::finishStoring()
{
    std::exception_ptr failure;
    for (const auto& queue : m_queues) {
        try {
            queue->finish();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<MetadataIndex::Hit> MetadataIndex::find(const QString& words, int limit, qint64* total) const
{
    std::vector<Hit> hits;
    if (total)
        *total = 0;
    const QString expression = matchExpression(words);
    if (expression.isEmpty())
        return hits;
    // Each shard on a thread of its own: a word that most records hold takes each a while to rank.
    std::vector<std::vector<Hit>> found(m_shards.size());
    std::vector<qint64> counts(m_shards.size());
    eachShard([&](std::size_t shard) {
        found[shard] = m_shards[shard]->find(expression, limit, total ? &counts[shard] : nullptr);
    });
    if (total)
        *total = std::accumulate(counts.begin(), counts.end(), qint64(0));
    for (std::vector<Hit>& some : found)
        hits.insert(hits.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    std::ranges::sort(hits, [](const Hit& a, const Hit& b) {
        return a.rank < b.rank || (a.rank == b.rank && a.file < b.file);
    });
    // A record whose file has gone, with its library perhaps, has gone too: the best that are still there,
    // each file looked for only until there are enough.
    const std::size_t most = limit == kAll ? hits.size() : static_cast<std::size_t>(std::max(limit, 0));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < hits.size() && kept < most; ++i) {
        if (!QFileInfo::exists(hits[i].file))
            continue;
        if (kept != i)
            hits[kept] = std::move(hits[i]);
        ++kept;
    }
    hits.resize(kept);
    return hits;
}
