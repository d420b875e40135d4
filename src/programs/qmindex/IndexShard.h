#pragma once

#include <QByteArrayView>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

struct sqlite3;

// One SQLite file of the index: the records whose files fall to it, and their words. Each is written on a
// thread of its own.
class IndexShard {
public:
    struct Hit {
        QString displayName;
        QString file; // The record file; opening it shows the reference.
        double rank;  // The lower, the better.
    };

    enum class Use { Finding, Indexing };
    // Throws when the file can't be opened or made. A run of indexing makes a shard that isn't there yet
    // beside its file, without a log, and puts it in place at its first commit; until then a find sees no
    // shard there.
    explicit IndexShard(const QString& file, Use use = Use::Finding);
    // Whether a run of indexing would make the shard anew: neither it nor its log is there.
    static bool isMadeAnewAt(const QString& file);
    ~IndexShard();
    IndexShard(const IndexShard&) = delete;
    IndexShard& operator=(const IndexShard&) = delete;

    // Made with the shard.
    QString identity() const { return m_identity; }
    // Until its first commit puts it in place.
    bool isMaking() const { return !m_making.isEmpty(); }

    void begin();
    // Throws where what was stored can't be kept.
    void commit();
    // Replaces what the shard held of the file: the name that a find shows, and the words that find it, in
    // UTF-8.
    void store(const QString& recordFile, const QString& displayName, const QByteArray& words);
    void forget(const QString& recordFile);
    // `expression` is FTS5 query syntax, best first; a negative limit finds all. Where `total` is given, it
    // is told how many records match.
    std::vector<Hit> find(const QString& expression, int limit, qint64* total = nullptr) const;

private:
    void open(const QString& file, bool logged);
    void close();
    void putInPlace();
    void startWritingOut();
    void stopWritingOut();
    struct Part;
    Part* partOf(qint64 record);
    void storeWords(qint64 record, const QByteArray& words);
    void forgetWords(qint64 record);
    void handOver(Part& part);
    void takeInParts();
    void execute(const char* sql) const;
    void useLog() const;
    void create();
    void addRanking();
    qint64 count(const QString& expression) const;

    QString m_file;
    QString m_making; // While the shard is made beside its file.
    // While it is made: its pages go to the disk as they come, so that the sync as it is put in place
    // waits only for the last.
    std::jthread m_writingOut;
    std::mutex m_writing;
    std::condition_variable_any m_writeOutDue;
    // While it is made, the words of most of its records are stored in parts beside it, each on a thread of
    // its own, and taken into it as it commits.
    std::vector<std::unique_ptr<Part>> m_parts;
    sqlite3* m_database = nullptr;
    QString m_identity;
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    // How many records hold each phrase of the last find, as its ranking counted them.
    mutable std::vector<qint64> m_phraseRecords;
};
