#include "programs/qmindex/MetadataIndex.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <stdexcept>

namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS records(id INTEGER PRIMARY KEY, file TEXT UNIQUE NOT NULL, display TEXT);
CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(title, authors, keywords, abstract, contents,
    tokenize = 'unicode61 remove_diacritics 2');
)";

// Every word as a string of its own, so that nothing in it is taken for an operator.
QString matchExpression(const QString& words)
{
    QStringList terms;
    for (QString word : words.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        terms << '"' + word.replace('"', "\"\"") + '"';
    return terms.join(' ');
}

QString joined(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList ? value.toStringList().join('\n') : value.toString();
}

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
    sqlite3_int64 number(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

struct MetadataIndex::Statements {
    explicit Statements(sqlite3* database)
        : record(database,
                 "INSERT INTO records(file, display) VALUES(?1, ?2) ON CONFLICT(file) DO UPDATE SET "
                 "display = excluded.display RETURNING id"),
          forget(database, "DELETE FROM words WHERE rowid = ?1"),
          words(database, "INSERT INTO words(rowid, title, authors, keywords, abstract, contents) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"),
          find(database, "SELECT records.display, records.file FROM words JOIN records ON records.id = "
                         "words.rowid WHERE words MATCH ?1 ORDER BY rank LIMIT ?2")
    {
    }
    Statement record, forget, words, find;
};

QString MetadataIndex::defaultFile()
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark/Index";
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + "/References.sqlite";
}

MetadataIndex::MetadataIndex(const QString& file)
{
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const std::string message = m_database ? sqlite3_errmsg(m_database) : "out of memory";
        sqlite3_close(m_database);
        throw std::runtime_error("The index " + file.toStdString() + " could not be opened: " + message);
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_busy_timeout(m_database, 5000);
    execute("PRAGMA journal_mode = WAL");
    execute(kSchema);
    m_statements = std::make_unique<Statements>(m_database);
}

MetadataIndex::~MetadataIndex()
{
    m_statements.reset();
    sqlite3_close(m_database);
}

void MetadataIndex::execute(const char* sql) const
{
    char* message = nullptr;
    if (sqlite3_exec(m_database, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown failure";
        sqlite3_free(message);
        throw std::runtime_error("The index failed: " + text);
    }
}

void MetadataIndex::begin()
{
    execute("BEGIN IMMEDIATE");
}

void MetadataIndex::commit()
{
    execute("COMMIT");
}

void MetadataIndex::store(const QString& recordFile, const QVariantMap& metadata)
{
    Statement& record = m_statements->record;
    record.bind(1, recordFile).bind(2, metadata.value("DisplayName").toString());
    record.step();
    const sqlite3_int64 id = record.number(0);
    while (record.step()) {
    }
    record.reset();

    m_statements->forget.bind(1, id).step();
    m_statements->forget.reset();

    Statement& words = m_statements->words;
    words.bind(1, id)
        .bind(2, metadata.value("Title").toString())
        .bind(3, joined(metadata.value("Contributors")))
        .bind(4, joined(metadata.value("Keywords")))
        .bind(5, metadata.value("Abstract").toString())
        .bind(6, metadata.value("Contents").toString());
    words.step();
    words.reset();
}

std::vector<MetadataIndex::Hit> MetadataIndex::find(const QString& words, int limit) const
{
    std::vector<Hit> hits;
    const QString expression = matchExpression(words);
    if (expression.isEmpty())
        return hits;
    Statement& find = m_statements->find;
    find.bind(1, expression).bind(2, limit);
    while (find.step())
        hits.push_back({find.text(0), find.text(1)});
    find.reset();
    return hits;
}
