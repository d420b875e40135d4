/*
 * Does the engine's storage work with plain SQLite calls, to give a figure to compare with. One
 * read-only connection to the library lives as long as the object; scan counts matching bodies on
 * it, and insert reads from it while writing to a second connection of its own. Failures that the
 * helpers see become std::runtime_error, and statements finalize themselves.
 */
#include "support/BareSqlite.h"

#include "foundation/text/Utf8.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

void check(sqlite3* db, int result)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
}

Statement prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
    return {statement, &sqlite3_finalize};
}

void execute(sqlite3* db, const char* sql)
{
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// SQLite usually hands out a connection even when opening fails, so it is closed here before the
// throw; closing a null one does nothing.
sqlite3* open(const CPath& file, int flags)
{
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(file.utf8().c_str(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("SQLite can't open " + file.utf8());
    }
    return db;
}

} // namespace

BareSqlite::BareSqlite(const CPath& library) : m_library(open(library, SQLITE_OPEN_READONLY)) {}

BareSqlite::~BareSqlite()
{
    sqlite3_close(m_library);
}

void BareSqlite::insert(const CPath& file) const
{
    sqlite3* db = open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Declared before the statements, so that it is destroyed after them: sqlite3_close refuses a
    // connection with unfinalized statements.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closing(db, &sqlite3_close);
    execute(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                "CREATE TABLE record_body (number INTEGER PRIMARY KEY, body BLOB NOT NULL); BEGIN");
    const Statement select = prepare(m_library, "SELECT number, body FROM record_body");
    const Statement insert = prepare(db, "INSERT INTO record_body VALUES (?, ?)");
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        sqlite3_bind_int64(insert.get(), 1, sqlite3_column_int64(select.get(), 0));
        // SQLITE_STATIC spares a copy: the body belongs to select and stays valid until its next
        // step, which comes after the insert's.
        sqlite3_bind_blob(insert.get(), 2, sqlite3_column_blob(select.get(), 1),
                          sqlite3_column_bytes(select.get(), 1), SQLITE_STATIC);
        check(db, sqlite3_step(insert.get()));
        sqlite3_reset(insert.get());
    }
    execute(db, "COMMIT");
}

int BareSqlite::scan(std::span<const std::wstring> words) const
{
    // "WHERE 1" lets each word add its own AND: two words give "WHERE 1 AND body LIKE ? AND body
    // LIKE ?", and none counts every record.
    std::string sql = "SELECT count(*) FROM record_body WHERE 1";
    for (std::size_t i = 0; i < words.size(); ++i)
        sql += " AND body LIKE ?";
    const Statement count = prepare(m_library, sql);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string pattern = '%' + Common::ToUTF8(words[i]) + '%';
        // Parameters count from 1. SQLite takes a copy, as the pattern is gone at the end of this
        // round, before the statement runs.
        sqlite3_bind_text(count.get(), static_cast<int>(i + 1), pattern.data(),
                          static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    }
    check(m_library, sqlite3_step(count.get()));
    return sqlite3_column_int(count.get(), 0);
}
