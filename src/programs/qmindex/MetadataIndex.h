#pragma once

#include "programs/qmindex/IndexShard.h"

#include <span>

// The desktop's index of references: the metadata of each record file, searchable by its words. A folder
// that only the user can enter, of SQLite files that share the records between them, so that they are
// written side by side.
class MetadataIndex {
public:
    using Hit = IndexShard::Hit;
    struct Entry {
        QString recordFile;
        QVariantMap metadata;
    };

    // Where the user's index lies; it is made, for the user alone.
    static QString defaultFolder();

    // Throws when the index can't be opened or made.
    explicit MetadataIndex(const QString& folder);

    // Many stores go faster inside one transaction.
    void begin();
    void commit();
    // Replaces what the index held of those files.
    void store(std::span<const Entry> entries);
    // The records that hold every word, best first. The words are words, never query syntax.
    std::vector<Hit> find(const QString& words, int limit = 100) const;

private:
    std::vector<std::unique_ptr<IndexShard>> m_shards;
};
