#pragma once

#include "programs/qmindex/IndexShard.h"
#include "programs/qmindex/WorkQueue.h"

#include <QSet>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <span>
#include <vector>

// The desktop's index of references: the metadata of each record file, searchable by its words. A folder
// that only the user can enter, of SQLite files that share the records between them, so that they are
// written side by side.
class MetadataIndex {
public:
    using Hit = IndexShard::Hit;
    // What the index holds of a record file.
    struct Entry {
        QString recordFile;
        QString displayName;
        QByteArray words; // UTF-8, as the index stores it: made where the file is read, not by the shard.
    };
    // Of the metadata that a record file carries.
    static Entry entryOf(const QString& recordFile, const QVariantMap& metadata);
    // The keys of the metadata whose values that reads.
    static const QSet<QString>& keysRead();

    // Where the user's index lies; it is made, for the user alone.
    static QString defaultFolder();

    // Throws when the index can't be opened or made. A run of indexing makes the shards that aren't there yet
    // beside their files, and puts them in place as it commits.
    explicit MetadataIndex(const QString& folder, IndexShard::Use use = IndexShard::Use::Finding);
    ~MetadataIndex();
    MetadataIndex(const MetadataIndex&) = delete;
    MetadataIndex& operator=(const MetadataIndex&) = delete;

    // Made with the index: a list of what was indexed, kept elsewhere, holds only for the index it names.
    QString identity() const;
    // While a shard is made beside its file: no list names the index then, so that every file is due.
    bool isMadeAnew() const;
    // Whether a run of indexing would make a shard of the index in that folder anew.
    static bool isMadeAnewAt(const QString& folder);

    // Many stores go faster inside one transaction. Commit throws what a store that it waited for threw.
    void begin();
    void commit();
    // Replaces what the index held of those files, in a transaction of its own.
    void store(std::span<const Entry> entries);
    // The same, each shard storing its share on a thread of its own while the caller goes on, so that a shard
    // that stops to write out the words it gathered holds up neither the others nor the caller; it waits only
    // where the shards are far behind. They are all stored once the next commit, store or forget returns.
    void storeLater(std::vector<Entry> entries);
    // Takes out what it held of a file that has gone.
    void forget(const QString& recordFile);
    static constexpr int kAll = -1;

    // The records that hold every word, best first, of those whose files are still there; at most `limit`
    // of them, or all. The words are words, never query syntax. Where `total` is given, it is told how many
    // records hold every word, counting those whose files have gone.
    std::vector<Hit> find(const QString& words, int limit = 100, qint64* total = nullptr) const;

private:
    IndexShard& shardOf(const QString& recordFile) const;
    std::size_t shardIndexOf(const QString& recordFile) const;
    // Once every shard has stored what it was given; throws what one threw meanwhile.
    void finishStoring();
    // On a thread for each shard; throws what one threw.
    void eachShard(const std::function<void(std::size_t shard)>& work) const;

    std::vector<std::unique_ptr<IndexShard>> m_shards;
    std::vector<std::unique_ptr<WorkQueue>> m_queues; // Of each shard, made as the first stores come.
};
