#include "engine/store/sql/Connection.h"

#include "engine/core/Guard.h"
#include "engine/store/sql/LogWriteBuffer.h"
#include "foundation/text/TextPieces.h"

#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

namespace Engine {

namespace {

constexpr std::chrono::milliseconds kLockWait{2000};

// SQLite tells a full disk apart only where it writes a page of the file or the log: growing the log's index,
// flushing, or anything else that the disk refuses is an error of input or output, whose cause it keeps.
Status statusOf(int code, sqlite3* handle)
{
    if ((code & 0xFF) == SQLITE_IOERR && handle && sqlite3_system_errno(handle) == ENOSPC)
        return Status::DiskFull;
    if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_SHMSIZE)
        return Status::WritePermission;
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Status::DatabaseDamaged;
    case SQLITE_FULL: return Status::DiskFull;
    case SQLITE_READONLY: return Status::DatabaseReadOnly;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return Status::FileAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Status::DatabaseBusy;
    case SQLITE_NOMEM: return Status::MemoryError;
    case SQLITE_CONSTRAINT: return Status::AlreadyExists;
    default: return Status::DatabaseError;
    }
}

// The handle, where the code comes from a step that may have met the disk.
void check(int code, sqlite3* handle = nullptr)
{
    if (code != SQLITE_OK)
        Fail(statusOf(code, handle));
}

} // namespace

Rows::Rows(Connection& connection, const char* sql, sqlite3_stmt* statement)
    : m_connection(connection), m_sql(sql), m_statement(statement)
{
}

Rows::Rows(Rows&& other) noexcept
    : m_connection(other.m_connection),
      m_sql(other.m_sql),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_bindsInPlace(other.m_bindsInPlace)
{
}

Rows::~Rows()
{
    if (!m_statement)
        return;
    sqlite3_reset(m_statement);
    if (m_bindsInPlace)
        sqlite3_clear_bindings(m_statement); // Before those values go.
    if (m_sql)
        std::swap(m_statement, m_connection.m_idleStatements.find(m_sql)->second);
    sqlite3_finalize(m_statement);
}

bool Rows::next()
{
    const int code = sqlite3_step(m_statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        check(code, m_connection.m_handle);
    return code == SQLITE_ROW;
}

std::int64_t Rows::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string_view Rows::text(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return bytes ? std::string_view(bytes, sqlite3_column_bytes(m_statement, column)) : "";
}

void Rows::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
}

// A null pointer would bind NULL.
void Rows::bind(int index, std::string_view text)
{
    check(sqlite3_bind_text64(m_statement, index, text.empty() ? "" : text.data(), text.size(),
                              m_bindsInPlace ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Rows::bind(int index, Blob blob)
{
    check(sqlite3_bind_blob64(m_statement, index, blob.bytes.empty() ? "" : blob.bytes.data(),
                              blob.bytes.size(), m_bindsInPlace ? SQLITE_STATIC : SQLITE_TRANSIENT));
}

void Rows::bind(int index, const TextPairs& pairs)
{
    Require(m_bindsInPlace, Status::Failed);
    check(BindTextPairs(m_statement, index, pairs));
}

void Rows::bind(int index, const NumberPairs& pairs)
{
    Require(m_bindsInPlace, Status::Failed);
    check(BindNumberPairs(m_statement, index, pairs));
}

Connection::Connection(const CPath& file, Mode mode)
{
    // Counting its memory makes SQLite take one lock for the whole process at each allocation.
    [[maybe_unused]] static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    std::string address = "file://" + QUrl::toPercentEncoding(file.canonical().qstring(), "/").toStdString();
    if (mode == Mode::Immutable)
        address += "?immutable=1";
    const int access = mode == Mode::Create      ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                       : mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE
                                                 : SQLITE_OPEN_READONLY;
    // Which gathers the log's writes of a connection that writes, and hands pages of the file from a reader
    // to the writer (PageHandOver).
    int code = sqlite3_open_v2(address.c_str(), &m_handle,
                               access | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                               LogWriteBuffer::Vfs());
    if (code == SQLITE_OK)
        code = AddPairsTables(m_handle);
    if (code != SQLITE_OK) {
        const Status status = statusOf(code, m_handle);
        sqlite3_close(m_handle);
        Fail(status);
    }
    sqlite3_busy_timeout(m_handle, static_cast<int>(kLockWait.count()));
    // A library may come from anybody: nothing that its schema holds is to run.
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

Connection::~Connection()
{
    for (const auto& [sql, statement] : m_idleStatements)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_handle);
}

void Connection::execute(const std::string& script)
{
    check(sqlite3_exec(m_handle, script.c_str(), nullptr, nullptr, nullptr), m_handle);
}

std::int64_t Connection::lastInsertedRow() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

void Connection::writeBlob(Sql table, Sql column, std::int64_t row, std::string_view bytes)
{
    sqlite3_blob* blob = nullptr;
    const int opened = sqlite3_blob_open(m_handle, "main", table.text, column.text, row, 1, &blob);
    const int written = opened == SQLITE_OK
                            ? sqlite3_blob_write(blob, bytes.data(), static_cast<int>(bytes.size()), 0)
                            : opened;
    const int closed = sqlite3_blob_close(blob); // Of a null blob, harmless.
    check(written != SQLITE_OK ? written : closed, m_handle);
}

bool Connection::inTransaction() const
{
    return !sqlite3_get_autocommit(m_handle);
}

void Connection::waitLongerWhile(std::function<bool()> ownWork, std::chrono::milliseconds longest)
{
    m_ownWork = std::move(ownWork);
    m_longestWait = longest;
    sqlite3_busy_handler(m_handle, &Connection::onBusy, this);
}

int Connection::onBusy(void* connection, int attempt)
{
    auto& self = *static_cast<Connection*>(connection);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        self.m_busySince = now;
    const auto waited = now - self.m_busySince;
    if (waited >= self.m_longestWait || (waited >= kLockWait && !self.m_ownWork()))
        return 0;
    sqlite3_sleep(std::min(attempt + 1, 20)); // Milliseconds, as SQLite's own wait takes them.
    return 1;
}

// It replaces SQLite's own checkpoints, which are off.
void Connection::countLogPages()
{
    sqlite3_wal_hook(
        m_handle,
        [](void* connection, sqlite3*, const char*, int pages) {
            static_cast<Connection*>(connection)->m_logPages = pages;
            return SQLITE_OK;
        },
        this);
}

void Connection::copyRows(Connection& source, std::string_view table)
{
    const std::string name = '"' + Common::ReplaceAll(table, "\"", "\"\"") + '"';
    Rows rows(source, nullptr, source.prepare(("SELECT * FROM " + name).c_str()));
    const int columns = sqlite3_column_count(rows.m_statement);
    const std::string parameters = Common::Join(std::vector<std::string>(columns, "?"), ",");
    Rows insert(*this, nullptr,
                prepare(("INSERT OR REPLACE INTO " + name + " VALUES (" + parameters + ")").c_str()));
    while (rows.next()) {
        for (int column = 0; column < columns; ++column)
            check(sqlite3_bind_value(insert.m_statement, column + 1,
                                     sqlite3_column_value(rows.m_statement, column)));
        insert.next();
        sqlite3_reset(insert.m_statement);
    }
}

// A statement leaves its slot while in use, so a nested use of the same text gets another.
Rows Connection::prepared(Sql sql)
{
    sqlite3_stmt* const idle = std::exchange(m_idleStatements[sql.text], nullptr);
    return Rows(*this, sql.text, idle ? idle : prepare(sql.text));
}

sqlite3_stmt* Connection::prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr), m_handle);
    return statement;
}

int Connection::changedRows() const
{
    return sqlite3_changes(m_handle);
}

ReadLock::ReadLock(Connection& connection) : m_connection(connection.inTransaction() ? nullptr : &connection)
{
    if (m_connection)
        m_connection->run("BEGIN");
}

ReadLock::~ReadLock()
{
    if (m_connection && m_connection->inTransaction())
        (void)Guard([&] { m_connection->run("ROLLBACK"); }); // Nothing was written, so nothing can be lost.
}

} // namespace Engine
