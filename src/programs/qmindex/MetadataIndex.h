#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

struct sqlite3;

// The desktop's index of references: the metadata of each record file, searchable by its words. One SQLite
// file that only the user can read.
class MetadataIndex {
public:
    struct Hit {
        QString displayName;
        QString file; // The record file; opening it shows the reference.
    };

    // Where the user's index lies; its folder is made, for the user alone.
    static QString defaultFile();

    // Throws when the file can't be opened or made.
    explicit MetadataIndex(const QString& file);
    ~MetadataIndex();
    MetadataIndex(const MetadataIndex&) = delete;
    MetadataIndex& operator=(const MetadataIndex&) = delete;

    // Many stores go faster inside one transaction.
    void begin();
    void commit();
    // Replaces what the index held of the file.
    void store(const QString& recordFile, const QVariantMap& metadata);
    // The records that hold every word, best first. The words are words, never query syntax.
    std::vector<Hit> find(const QString& words, int limit = 100) const;

private:
    void execute(const char* sql) const;

    sqlite3* m_database = nullptr;
    struct Statements;
    std::unique_ptr<Statements> m_statements;
};
