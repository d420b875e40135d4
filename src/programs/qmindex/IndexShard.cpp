#include "programs/qmindex/IndexShard.h"

#include "programs/qmindex/WorkQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kMostRanked = 2500;
constexpr int kBusyTimeoutMs = 120'000;
// How often a shard being made starts writing out what SQLite wrote to it meanwhile.
constexpr std::chrono::milliseconds kWriteOutEvery{250};

// Gathering each word of each record in SQLite's table of the words is most of a shard's work, and a shard
// is written by one thread at a time: while a run makes one anew, the words of its records past the first
// few thousand are stored in turns, a run of them at a time, by the shard's own thread and by each of its
// parts beside it, on threads of their own, the shard storing their texts. As it commits, it takes in the
// parts' pieces of the index and their records' lengths, numbered as they were; a find then sees one index,
// as if the shard had stored them all. A shard that is there already is written by its thread alone.
constexpr int kParts = 1;
constexpr sqlite3_int64 kStoredAlone = 4096;
constexpr sqlite3_int64 kRecordsInTurn = 64;
// Of each round of turns, those of the shard's own thread; the parts take the others in turn. The shard's
// thread also stores every record's file, name and text, a fifth or so of its work at a million records
// where it stored the words of every other turn: it takes fewer, so that it ends about as its part does.
constexpr sqlite3_int64 kTurnsInRound = 5;
constexpr sqlite3_int64 kOwnTurns = 2;
// Records handed to a part at once, and hands that it may have waiting.
constexpr std::size_t kHandedAtOnce = 64;
constexpr std::size_t kHandsWaiting = 16;

// What a shard of an earlier make held goes: it is made anew.
constexpr const char* kSchema = R"(
DROP TABLE IF EXISTS words;
DROP TABLE IF EXISTS records;
CREATE TABLE about(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE records(id INTEGER PRIMARY KEY, file TEXT UNIQUE NOT NULL, display TEXT);
-- Contents holds the text of every field of the record's type.
CREATE VIRTUAL TABLE words USING fts5(contents, tokenize = 'unicode61 remove_diacritics 2');
-- The words of many records are gathered in memory before they go to the file: indexing a large library then
-- merges a few long runs of them, not many short ones, which is a good part of its work.
INSERT INTO words(words, rank) VALUES('hashsize', 67108864);
)";

// While a run makes a shard anew, it holds a quarter as many words in memory before they go to the file: the
// table of them, in which each word of each record is looked up, then stays in the processor's caches far
// more, where a larger one missed them twice a word. What it writes the more often is merged 16 pieces at a
// time, not 4, so that its words are merged over no more often than before. At a million records that took
// a sixth or so less of the processor's time. Each merge is made whole as it comes, none left halfway, so
// that the shard's parts (below) can be taken in as they are. The shard has the usual settings once made.
constexpr const char* kMakingSettings = R"(
INSERT INTO words(words, rank) VALUES('hashsize', 16777216);
INSERT INTO words(words, rank) VALUES('automerge', 0);
INSERT INTO words(words, rank) VALUES('crisismerge', 16);
)";
// A part of a shard being made: the words of some of its records, in a file beside it. Their texts are the
// shard's own, which stores them itself.
constexpr const char* kPartSchema = R"(
CREATE VIRTUAL TABLE words USING fts5(contents, content = '', tokenize = 'unicode61 remove_diacritics 2');
)";
constexpr const char* kKeptSettings = R"(
INSERT INTO words(words, rank) VALUES('hashsize', 67108864);
INSERT INTO words(words, rank) VALUES('automerge', 4);
INSERT INTO words(words, rank) VALUES('crisismerge', 16);
)";

class Statement {
public:
    Statement(sqlite3* database, const char* sql)
    {
        if (sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(database));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Bytes that stay as they are until the statement is reset; none are a text that is empty, not null.
    Statement& bindUtf8(int index, QByteArrayView utf8)
    {
        sqlite3_bind_text(m_statement, index, utf8.isNull() ? "" : utf8.data(), int(utf8.size()),
                          SQLITE_STATIC);
        return *this;
    }
    Statement& bindBlob(int index, const QByteArray& bytes)
    {
        sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, sqlite3_int64 number)
    {
        sqlite3_bind_int64(m_statement, index, number);
        return *this;
    }
    // True while there is a row.
    bool step()
    {
        const int result = sqlite3_step(m_statement);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
        return result == SQLITE_ROW;
    }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)));
    }
    QByteArrayView utf8(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return {text, sqlite3_column_bytes(m_statement, column)};
    }
    sqlite3_int64 number(int column) const { return sqlite3_column_int64(m_statement, column); }
    QByteArray blob(int column) const
    {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
    }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    sqlite3_stmt* handle() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// What the ranking of a find works out once for all its rows.
struct Ranking {
    double averageLength = 0;
    std::vector<double> rarity; // Of each phrase.
    std::vector<double> frequency;
};

int countRecord(const Fts5ExtensionApi*, Fts5Context*, void* records)
{
    ++*static_cast<sqlite3_int64*>(records);
    return SQLITE_OK;
}

Ranking* rankingOf(const Fts5ExtensionApi* api, Fts5Context* query, int& result)
{
    if (auto* ranking = static_cast<Ranking*>(api->xGetAuxdata(query, 0)))
        return ranking;
    auto made = std::make_unique<Ranking>();
    sqlite3_int64 records = 0;
    sqlite3_int64 words = 0;
    result = api->xRowCount(query, &records);
    if (result == SQLITE_OK)
        result = api->xColumnTotalSize(query, -1, &words);
    if (result != SQLITE_OK)
        return nullptr;
    made->averageLength = double(words) / double(records);
    const int phrases = api->xPhraseCount(query);
    auto& holding = *static_cast<std::vector<qint64>*>(api->xUserData(query));
    holding.assign(phrases, 0);
    made->rarity.resize(phrases);
    made->frequency.resize(phrases);
    for (int phrase = 0; phrase < phrases; ++phrase) {
        sqlite3_int64 hits = 0;
        if ((result = api->xQueryPhrase(query, phrase, &hits, countRecord)) != SQLITE_OK)
            return nullptr;
        holding[phrase] = hits;
        const double rarity = std::log((double(records) - double(hits) + 0.5) / (double(hits) + 0.5));
        made->rarity[phrase] = rarity > 0 ? rarity : 1e-6;
    }
    Ranking* ranking = made.get();
    // Deleted by SQLite with the query, or at once where it fails.
    result = api->xSetAuxdata(query, made.release(), [](void* data) { delete static_cast<Ranking*>(data); });
    return result == SQLITE_OK ? ranking : nullptr;
}

// BM25, as SQLite's own ranking works it out. It starts by counting the records that hold each phrase, which
// the find needs for its total too: these counts are kept for it. The lower, the better.
void rank(const Fts5ExtensionApi* api, Fts5Context* query, sqlite3_context* context, int, sqlite3_value**)
{
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    int result = SQLITE_OK;
    Ranking* ranking = rankingOf(api, query, result);
    if (!ranking)
        return sqlite3_result_error_code(context, result);
    std::ranges::fill(ranking->frequency, 0.0);
    int instances = 0;
    result = api->xInstCount(query, &instances);
    for (int i = 0; result == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        if ((result = api->xInst(query, i, &phrase, &column, &offset)) == SQLITE_OK)
            ranking->frequency[phrase] += 1.0;
    }
    int length = 0;
    if (result == SQLITE_OK)
        result = api->xColumnSize(query, -1, &length);
    if (result != SQLITE_OK)
        return sqlite3_result_error_code(context, result);
    double score = 0;
    for (std::size_t phrase = 0; phrase < ranking->rarity.size(); ++phrase) {
        const double frequency = ranking->frequency[phrase];
        score += ranking->rarity[phrase] *
                 ((frequency * (k1 + 1.0)) /
                  (frequency + k1 * (1 - b + b * double(length) / ranking->averageLength)));
    }
    sqlite3_result_double(context, -score);
}

// The file beside a shard that a run of indexing makes: the shard's name, then the run's process.
QString makingOf(const QString& file, qint64 process)
{
    return QString("%1.making-%2").arg(file).arg(process);
}

QString partFileOf(const QString& file, int part, qint64 process)
{
    return QString("%1.making-part%2-%3").arg(file).arg(part).arg(process);
}

// SQLite's numbers of one to nine bytes, as FTS5 keeps them in its records of the index.
bool readNumber(QByteArrayView bytes, qsizetype& at, sqlite3_int64& number)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= bytes.size())
            return false;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        if (i == 8) {
            value = (value << 8) | byte;
            break;
        }
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    number = static_cast<sqlite3_int64>(value);
    return true;
}

void writeNumber(QByteArray& bytes, sqlite3_int64 number)
{
    auto value = static_cast<quint64>(number);
    if (value & (quint64(0xff000000) << 32)) {
        char nine[9];
        nine[8] = char(value & 0xff);
        value >>= 8;
        for (int i = 7; i >= 0; --i, value >>= 7)
            nine[i] = char((value & 0x7f) | 0x80);
        bytes.append(nine, 9);
        return;
    }
    char reversed[9];
    int length = 0;
    do {
        reversed[length++] = char((value & 0x7f) | 0x80);
        value >>= 7;
    } while (value != 0);
    reversed[0] = char(reversed[0] & 0x7f);
    while (length > 0)
        bytes.append(reversed[--length]);
}

// FTS5's record of an index's pieces (its segments), level by level: made whole, none halfway through a
// merge, as a shard being made and its parts keep them.
struct Pieces {
    struct Piece {
        sqlite3_int64 id = 0, firstPage = 0, lastPage = 0;
    };
    QByteArray cookie; // Of the table's settings, as the record begins.
    sqlite3_int64 written = 0;
    std::vector<std::vector<Piece>> levels;

    static constexpr sqlite3_int64 kRecord = 10; // Its row among the index's.
    static constexpr int kIdShift = 37;          // Of a piece's id in the rows of its pages.
    static constexpr sqlite3_int64 kMostPieces = 2000;

    static Pieces read(QByteArrayView bytes)
    {
        Pieces pieces;
        qsizetype at = 4;
        sqlite3_int64 levels = 0, count = 0, found = 0;
        bool whole = bytes.size() >= 4 && readNumber(bytes, at, levels) && readNumber(bytes, at, count) &&
                     readNumber(bytes, at, pieces.written) && levels >= 0 && levels <= 64;
        pieces.cookie = bytes.first(std::min<qsizetype>(4, bytes.size())).toByteArray();
        for (sqlite3_int64 level = 0; whole && level < levels; ++level) {
            sqlite3_int64 merging = 0, inLevel = 0;
            whole = readNumber(bytes, at, merging) && readNumber(bytes, at, inLevel) && merging == 0 &&
                    inLevel >= 0 && inLevel <= kMostPieces;
            auto& itsPieces = pieces.levels.emplace_back();
            for (sqlite3_int64 i = 0; whole && i < inLevel; ++i) {
                Piece& piece = itsPieces.emplace_back();
                whole = readNumber(bytes, at, piece.id) && readNumber(bytes, at, piece.firstPage) &&
                        readNumber(bytes, at, piece.lastPage) && piece.id > 0 && piece.id <= kMostPieces;
                ++found;
            }
        }
        if (!whole || at != bytes.size() || found != count)
            throw std::runtime_error("The index's record of its pieces could not be read.");
        return pieces;
    }

    QByteArray bytes() const
    {
        QByteArray bytes = cookie;
        sqlite3_int64 count = 0;
        for (const auto& level : levels)
            count += sqlite3_int64(level.size());
        writeNumber(bytes, sqlite3_int64(levels.size()));
        writeNumber(bytes, count);
        writeNumber(bytes, written);
        for (const auto& level : levels) {
            writeNumber(bytes, 0);
            writeNumber(bytes, sqlite3_int64(level.size()));
            for (const Piece& piece : level) {
                writeNumber(bytes, piece.id);
                writeNumber(bytes, piece.firstPage);
                writeNumber(bytes, piece.lastPage);
            }
        }
        return bytes;
    }

    // The lowest id that no piece has.
    sqlite3_int64 freeId() const
    {
        for (sqlite3_int64 id = 1; id <= kMostPieces; ++id) {
            if (std::ranges::none_of(levels, [id](const auto& level) {
                    return std::ranges::any_of(level, [id](const Piece& piece) { return piece.id == id; });
                }))
                return id;
        }
        throw std::runtime_error("The index has too many pieces.");
    }
};

// FTS5's counts of the records and of their words, column by column, which its ranking goes by.
struct Totals {
    static constexpr sqlite3_int64 kRecord = 1;
    std::vector<sqlite3_int64> counts;

    static Totals read(QByteArrayView bytes)
    {
        Totals totals;
        for (qsizetype at = 0; at < bytes.size();) {
            if (!readNumber(bytes, at, totals.counts.emplace_back()))
                throw std::runtime_error("The index's counts could not be read.");
        }
        return totals;
    }
    void add(const Totals& other)
    {
        counts.resize(std::max(counts.size(), other.counts.size()));
        for (std::size_t i = 0; i < other.counts.size(); ++i)
            counts[i] += other.counts[i];
    }
    QByteArray bytes() const
    {
        QByteArray bytes;
        for (const sqlite3_int64 count : counts)
            writeNumber(bytes, count);
        return bytes;
    }
};

// What runs cut short made beside the shard, which are of no use: those of processes that have ended.
void removeLeftOvers(const QString& file)
{
    const QFileInfo shard(file);
    for (const QFileInfo& made :
         QDir(shard.absolutePath())
             .entryInfoList({shard.fileName() + ".making-*"}, QDir::Files | QDir::Hidden)) {
        bool numbered = false;
        const qint64 process = made.fileName().section('-', -1).toLongLong(&numbered);
        if (numbered && process > 0 && ::kill(pid_t(process), 0) != 0 && errno == ESRCH)
            QFile::remove(made.filePath());
    }
}

void run(sqlite3* database, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown failure";
        sqlite3_free(message);
        throw std::runtime_error("The index failed: " + text);
    }
}

// Its contents and what the file system knows of it on the disk; false where that failed, errno telling why.
bool syncFile(const QString& file, int flags)
{
    const int descriptor = ::open(QFile::encodeName(file).constData(), flags | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    const int failure = errno;
    ::close(descriptor);
    errno = failure;
    return synced;
}

} // namespace

// Its file is made for this run alone, without a log or syncs: it goes once taken in, or with the run.
struct IndexShard::Part {
    struct Change {
        sqlite3_int64 record = 0;
        QByteArray words;
        bool forget = false;
    };

    explicit Part(QString file) : file(std::move(file))
    {
        QFile::remove(this->file);
        if (sqlite3_open_v2(this->file.toUtf8().constData(), &database,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const std::string message = database ? sqlite3_errmsg(database) : "out of memory";
            close();
            throw std::runtime_error("The index " + this->file.toStdString() +
                                     " could not be made: " + message);
        }
        QFile::setPermissions(this->file, QFile::ReadOwner | QFile::WriteOwner);
        run(database, "PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                      "PRAGMA cache_size = -65536;");
        run(database, kPartSchema);
        run(database, kMakingSettings);
        run(database, "BEGIN");
        words = std::make_unique<Statement>(database, "INSERT INTO words(rowid, contents) VALUES(?1, ?2)");
        forget = std::make_unique<Statement>(
            database, "INSERT INTO words(words, rowid, contents) VALUES('delete', ?1, ?2)");
        queue = std::make_unique<WorkQueue>(kHandsWaiting);
    }
    ~Part()
    {
        queue.reset(); // What it was yet to do goes undone, and it uses the file no more.
        close();
        QFile::remove(file);
    }
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    void close()
    {
        words.reset();
        forget.reset();
        sqlite3_close(database);
        database = nullptr;
    }

    const QString file;
    sqlite3* database = nullptr;
    std::unique_ptr<Statement> words, forget;
    std::vector<Change> pending; // Yet to be handed over, on the shard's thread.
    std::unique_ptr<WorkQueue> queue;
};

// No statement may abort halfway, since each that could would make the words flush to disk.
struct IndexShard::Statements {
    explicit Statements(sqlite3* database)
        : lookUp(database, "SELECT id FROM records WHERE file = ?1"),
          add(database, "INSERT INTO records(file, display) VALUES(?1, ?2)"),
          rename(database, "UPDATE records SET display = ?2 WHERE id = ?1"),
          forget(database, "DELETE FROM words WHERE rowid = ?1"),
          forgetRecord(database, "DELETE FROM records WHERE id = ?1"),
          words(database, "INSERT INTO words(rowid, contents) VALUES(?1, ?2)"),
          // Ranking costs for each row, so a word that most records hold is ranked among its first hits only;
          // only the best are looked up.
          find(database,
               "SELECT records.display, records.file, hits.rank FROM (SELECT rowid, rank FROM (SELECT rowid, "
               "ranking(words) AS rank FROM words WHERE words MATCH ?1 LIMIT ?3) ORDER BY rank LIMIT ?2) "
               "AS hits JOIN records ON records.id = hits.rowid ORDER BY hits.rank"),
          count(database, "SELECT count(*) FROM words WHERE words MATCH ?1"),
          // The texts of the records whose words a part of a shard being made stores.
          addText(database, "INSERT INTO words_content(id, c0) VALUES(?1, ?2)"),
          text(database, "SELECT c0 FROM words_content WHERE id = ?1"),
          forgetText(database, "DELETE FROM words_content WHERE id = ?1"),
          mapped(database, "PRAGMA mmap_size = 2147418112")
    {
    }
    Statement lookUp, add, rename, forget, forgetRecord, words, find, count, addText, text, forgetText,
        mapped;
};

// A new index's pages written to its log and then again to its file would be written twice, and a large run
// writes gigabytes of them: a run of indexing makes a new shard beside its file with no log, where no reader
// looks. A log left by a shard that has gone would be taken for the made one's: the file is then made as a
// find makes it.
IndexShard::IndexShard(const QString& file, Use use) : m_file(file)
{
    if (use == Use::Indexing) {
        removeLeftOvers(file);
        if (isMadeAnewAt(file)) {
            m_making = makingOf(file, QCoreApplication::applicationPid());
            QFile::remove(m_making);
        }
    }
    open(m_making.isEmpty() ? file : m_making, m_making.isEmpty());
    if (isMaking())
        startWritingOut();
}

bool IndexShard::isMadeAnewAt(const QString& file)
{
    return !QFileInfo::exists(file) && !QFileInfo::exists(file + "-wal");
}

IndexShard::~IndexShard()
{
    m_parts.clear();
    stopWritingOut();
    close();
    if (!m_making.isEmpty())
        QFile::remove(m_making);
}

void IndexShard::open(const QString& file, bool logged)
{
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const std::string message = m_database ? sqlite3_errmsg(m_database) : "out of memory";
        close();
        throw std::runtime_error("The index " + file.toStdString() + " could not be opened: " + message);
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // The application starts a run for each library that changed, and the user may start one meanwhile.
    sqlite3_busy_timeout(m_database, kBusyTimeoutMs);
    // A new file's pages hold many records' texts and pieces of the index each, not one, as pages of 4 KB do
    // a record's text of a few: a large run has fewer to make and write. One made before keeps its own.
    execute("PRAGMA page_size = 65536");
    if (logged) {
        useLog();
        execute("PRAGMA synchronous = NORMAL");
    } else {
        // What a failed run wrote here goes with the file, which is synced once, as it is put in place.
        execute("PRAGMA journal_mode = OFF");
        execute("PRAGMA synchronous = OFF");
    }
    execute("PRAGMA cache_size = -65536"); // So that indexing many files writes each page once.
    create();
    addRanking();
    m_statements = std::make_unique<Statements>(m_database);
}

void IndexShard::close()
{
    m_statements.reset();
    sqlite3_close(m_database);
    m_database = nullptr;
}

void IndexShard::execute(const char* sql) const
{
    char* message = nullptr;
    if (sqlite3_exec(m_database, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown failure";
        sqlite3_free(message);
        throw std::runtime_error("The index failed: " + text);
    }
}

// Turning the log on takes the new file for this connection alone, which SQLite doesn't wait for as it waits
// for its other locks: a run and a find that start together on an index not yet made would find it locked.
void IndexShard::useLog() const
{
    const QDeadlineTimer deadline(kBusyTimeoutMs);
    while (sqlite3_exec(m_database, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_BUSY &&
           !deadline.hasExpired())
        QThread::msleep(5);
    execute("PRAGMA journal_mode = WAL"); // Tells what kept it from the log, and costs nothing once it is on.
}

void IndexShard::addRanking()
{
    fts5_api* fts5 = nullptr;
    {
        Statement api(m_database, "SELECT fts5(?1)");
        sqlite3_bind_pointer(api.handle(), 1, &fts5, "fts5_api_ptr", nullptr);
        api.step();
    }
    if (!fts5 || fts5->xCreateFunction(fts5, "ranking", &m_phraseRecords, rank, nullptr) != SQLITE_OK)
        throw std::runtime_error("The index could not rank what it finds.");
}

// Only a new shard is written to here, so that a find never waits for a run of indexing.
void IndexShard::create()
{
    const auto identityOf = [this] {
        Statement made(m_database, "SELECT value FROM about WHERE key = 'identity'");
        return made.step() ? made.text(0) : QString();
    };
    const auto hasTables = [this] {
        Statement tables(m_database, "SELECT 1 FROM sqlite_master WHERE name = 'about'");
        return tables.step();
    };
    if (hasTables() && !(m_identity = identityOf()).isEmpty())
        return;
    execute("BEGIN IMMEDIATE");
    try {
        if (!hasTables()) {
            execute(kSchema);
            if (isMaking())
                execute(kMakingSettings);
            Statement identity(m_database, "INSERT INTO about(key, value) VALUES('identity', ?1)");
            identity.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces)).step();
        }
        m_identity = identityOf();
        execute("COMMIT");
    } catch (...) {
        sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void IndexShard::begin()
{
    execute("BEGIN IMMEDIATE");
}

// A shard being made writes out the words that it gathered with its own settings, then takes the usual ones.
void IndexShard::commit()
{
    for (const auto& part : m_parts) {
        handOver(*part);
        part->queue->add([&part = *part] { run(part.database, "COMMIT"); });
    }
    execute("COMMIT");
    if (isMaking()) {
        execute("BEGIN IMMEDIATE");
        execute(kKeptSettings);
        execute("COMMIT");
    }
    if (!m_parts.empty())
        takeInParts();
    if (!m_making.isEmpty())
        putInPlace();
}

IndexShard::Part* IndexShard::partOf(sqlite3_int64 record)
{
    if (!isMaking() || record <= kStoredAlone)
        return nullptr;
    const auto turn = ((record - kStoredAlone - 1) / kRecordsInTurn) % kTurnsInRound;
    if (turn < kOwnTurns)
        return nullptr;
    if (m_parts.empty()) {
        for (int part = 1; part <= kParts; ++part)
            m_parts.push_back(
                std::make_unique<Part>(partFileOf(m_file, part, QCoreApplication::applicationPid())));
    }
    return m_parts[std::size_t((turn - kOwnTurns) % kParts)].get();
}

void IndexShard::storeWords(sqlite3_int64 record, const QByteArray& words)
{
    if (Part* part = partOf(record)) {
        m_statements->addText.bind(1, record).bindUtf8(2, words).step();
        m_statements->addText.reset();
        part->pending.push_back({record, words, false});
        if (part->pending.size() >= kHandedAtOnce)
            handOver(*part);
        return;
    }
    m_statements->words.bind(1, record).bindUtf8(2, words).step();
    m_statements->words.reset();
}

void IndexShard::forgetWords(sqlite3_int64 record)
{
    // A part takes a record's words out by the text that it held.
    if (Part* part = partOf(record)) {
        Statement& text = m_statements->text;
        const QByteArray words = text.bind(1, record).step() ? text.utf8(0).toByteArray() : QByteArray();
        text.reset();
        if (words.isNull())
            return;
        m_statements->forgetText.bind(1, record).step();
        m_statements->forgetText.reset();
        part->pending.push_back({record, words, true});
        return;
    }
    m_statements->forget.bind(1, record).step();
    m_statements->forget.reset();
}

void IndexShard::handOver(Part& part)
{
    if (part.pending.empty())
        return;
    part.queue->add([&part, changes = std::move(part.pending)] {
        for (const Part::Change& change : changes) {
            Statement& statement = change.forget ? *part.forget : *part.words;
            statement.bind(1, change.record).bindUtf8(2, change.words).step();
            statement.reset();
        }
    });
    part.pending.clear();
    part.pending.reserve(kHandedAtOnce);
}

// Each part's pieces of the index come in under ids that the shard's own don't have, beside them at their
// levels, with the lengths of its records and its counts, in a transaction of their own.
void IndexShard::takeInParts()
{
    std::exception_ptr failure;
    for (const auto& part : m_parts) {
        try {
            part->queue->finish();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    const auto recordOf = [this](const char* sql) {
        Statement read(m_database, sql);
        return read.step() ? read.blob(0) : QByteArray();
    };
    for (const auto& part : m_parts) {
        part->close();
        Statement(m_database, "ATTACH DATABASE ?1 AS part").bind(1, part->file).step();
        execute("BEGIN IMMEDIATE");
        Pieces whole = Pieces::read(recordOf("SELECT block FROM main.words_data WHERE id = 10"));
        const Pieces its = Pieces::read(recordOf("SELECT block FROM part.words_data WHERE id = 10"));
        Totals totals = Totals::read(recordOf("SELECT block FROM main.words_data WHERE id = 1"));
        totals.add(Totals::read(recordOf("SELECT block FROM part.words_data WHERE id = 1")));
        {
            Statement pages(m_database, "INSERT INTO main.words_data(id, block) SELECT id + ?1, block FROM "
                                        "part.words_data WHERE id >= ?2 AND id < ?3");
            Statement terms(m_database, "INSERT INTO main.words_idx(segid, term, pgno) SELECT ?1, term, pgno "
                                        "FROM part.words_idx WHERE segid = ?2");
            whole.levels.resize(std::max(whole.levels.size(), its.levels.size()));
            whole.written += its.written;
            for (std::size_t level = 0; level < its.levels.size(); ++level) {
                for (const Pieces::Piece& piece : its.levels[level]) {
                    Pieces::Piece taken = piece;
                    taken.id = whole.freeId();
                    pages.bind(1, (taken.id - piece.id) << Pieces::kIdShift)
                        .bind(2, piece.id << Pieces::kIdShift)
                        .bind(3, (piece.id + 1) << Pieces::kIdShift)
                        .step();
                    pages.reset();
                    terms.bind(1, taken.id).bind(2, piece.id).step();
                    terms.reset();
                    whole.levels[level].push_back(taken);
                }
            }
            execute("INSERT INTO main.words_docsize SELECT * FROM part.words_docsize");
            Statement write(m_database, "UPDATE main.words_data SET block = ?2 WHERE id = ?1");
            write.bind(1, Pieces::kRecord).bindBlob(2, whole.bytes()).step();
            write.reset();
            write.bind(1, Totals::kRecord).bindBlob(2, totals.bytes()).step();
        }
        execute("COMMIT");
        execute("DETACH DATABASE part");
    }
    m_parts.clear();
}

// A new shard is written without a log or syncs, and the system keeps what was written in memory for minutes
// unless it runs short of it: at a million records the four shards' gigabytes all waited for the sync as they
// were put in place, seconds after the last record. Their writing is started as they go instead, beside the
// shard's own thread, which it doesn't hold up.
void IndexShard::startWritingOut()
{
    const int descriptor = ::open(QFile::encodeName(m_making).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return; // The sync at the end writes it all.
    m_writingOut = std::jthread([this, descriptor](std::stop_token stop) {
        std::unique_lock lock(m_writing);
        while (!m_writeOutDue.wait_for(lock, stop, kWriteOutEvery, [] { return false; }) &&
               !stop.stop_requested())
            (void)::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(descriptor);
    });
}

void IndexShard::stopWritingOut()
{
    if (!m_writingOut.joinable())
        return;
    m_writingOut.request_stop();
    m_writingOut.join();
}

// Whole and on the disk, the shard made beside takes its file's place, where a find then opens all of it or
// none. Where the file came meanwhile, made by a find or by another run that may have stored records in it
// already, what was made is stored in it record by record through its log: copied in whole, it would take the
// place of those records.
void IndexShard::putInPlace()
{
    stopWritingOut();
    close();
    const QString made = std::exchange(m_making, QString());
    if (!syncFile(made, O_RDONLY)) {
        const std::string reason = std::strerror(errno);
        QFile::remove(made);
        throw std::runtime_error("The index " + m_file.toStdString() + " could not be written: " + reason);
    }
    const bool placed = ::renameat2(AT_FDCWD, QFile::encodeName(made).constData(), AT_FDCWD,
                                    QFile::encodeName(m_file).constData(), RENAME_NOREPLACE) == 0;
    if (placed)
        (void)syncFile(QFileInfo(m_file).absolutePath(),
                       O_RDONLY | O_DIRECTORY); // Its name, on the disk too.
    open(m_file, true);
    if (placed)
        return;
    try {
        sqlite3* opened = nullptr;
        const int result = sqlite3_open_v2(made.toUtf8().constData(), &opened, SQLITE_OPEN_READONLY, nullptr);
        const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> source(opened, sqlite3_close);
        if (result != SQLITE_OK)
            throw std::runtime_error(sqlite3_errstr(result));
        Statement records(source.get(), "SELECT records.file, records.display, words.contents FROM records "
                                        "JOIN words ON words.rowid = records.id ORDER BY records.id");
        begin();
        try {
            while (records.step())
                store(records.text(0), records.text(1), records.utf8(2).toByteArray());
            execute("COMMIT");
        } catch (...) {
            sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const std::exception& failure) {
        QFile::remove(made);
        throw std::runtime_error("The index " + m_file.toStdString() +
                                 " could not be written: " + failure.what());
    }
    QFile::remove(made);
}

void IndexShard::store(const QString& recordFile, const QString& displayName, const QByteArray& words)
{
    Statements& statements = *m_statements;
    const bool known = statements.lookUp.bind(1, recordFile).step();
    sqlite3_int64 id = known ? statements.lookUp.number(0) : 0;
    statements.lookUp.reset();
    if (known) {
        statements.rename.bind(1, id).bind(2, displayName).step();
        statements.rename.reset();
        forgetWords(id);
    } else {
        statements.add.bind(1, recordFile).bind(2, displayName).step();
        statements.add.reset();
        id = sqlite3_last_insert_rowid(m_database);
    }
    storeWords(id, words);
}

void IndexShard::forget(const QString& recordFile)
{
    Statements& statements = *m_statements;
    const bool known = statements.lookUp.bind(1, recordFile).step();
    const sqlite3_int64 id = known ? statements.lookUp.number(0) : 0;
    statements.lookUp.reset();
    if (!known)
        return;
    forgetWords(id);
    statements.forgetRecord.bind(1, id).step();
    statements.forgetRecord.reset();
}

std::vector<IndexShard::Hit> IndexShard::find(const QString& expression, int limit, qint64* total) const
{
    // A find reads its pages where the file is mapped, not copied to memory of the shard's own, which four
    // threads reading many would take page after page, each waiting for the others to be given theirs. A run
    // of indexing doesn't map it: the file grows as it goes, and each time it is mapped anew.
    m_statements->mapped.step();
    m_statements->mapped.reset();
    m_phraseRecords.clear();
    std::vector<Hit> hits;
    Statement& find = m_statements->find;
    // All are ranked where all are asked for (SQLite takes a negative limit for none).
    find.bind(1, expression).bind(2, limit).bind(3, limit < 0 ? limit : kMostRanked);
    while (find.step())
        hits.push_back({find.text(0), find.text(1), find.real(2)});
    find.reset();
    // The records that hold a single phrase are those that its ranking counted; several are counted apart.
    if (total)
        *total = m_phraseRecords.size() == 1 ? m_phraseRecords.front() : count(expression);
    return hits;
}

qint64 IndexShard::count(const QString& expression) const
{
    Statement& count = m_statements->count;
    const qint64 found = count.bind(1, expression).step() ? count.number(0) : 0;
    count.reset();
    return found;
}
