#pragma once

#include "engine/store/sql/TextPairs.h"
#include "foundation/files/CPath.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

// The text of a statement. It must be a constant, so values can reach SQLite only as bound parameters.
struct Sql {
    consteval Sql(const char* literal) : text(literal) {}
    const char* text;
};

// Bytes to bind, as opposed to text.
struct Blob {
    std::string_view bytes;
};

class Connection;

// The answer of a query: `for (auto rows = sql.query(...); rows.next();)`. Texts are valid until the next
// row.
class Rows {
public:
    Rows(Rows&& other) noexcept;
    ~Rows();

    bool next();
    std::int64_t integer(int column) const;
    // Of a text or a blob; empty for NULL.
    std::string_view text(int column) const;

private:
    friend class Connection;
    Rows(Connection& connection, const char* sql, sqlite3_stmt* statement);

    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view text);
    void bind(int index, Blob blob);
    // Only for a run, or a query of values kept in place.
    void bind(int index, const TextPairs& pairs);
    void bind(int index, const NumberPairs& pairs);
    template <class Enum>
        requires std::is_enum_v<Enum>
    void bind(int index, Enum value)
    {
        bind(index, static_cast<std::int64_t>(value));
    }

    Connection& m_connection;
    const char* m_sql; // Null for a statement that is not kept for another time.
    sqlite3_stmt* m_statement;
    // The bound values outlive these rows, so SQLite uses them where they are.
    bool m_bindsInPlace = false;
};

// One SQLite connection, for one thread at a time. Statements are prepared once. Failures are thrown as
// statuses.
class Connection {
public:
    enum class Mode {
        Create,
        ReadWrite,
        ReadOnly,
        Immutable, // Nobody writes the file, so no log or lock file is looked for or made.
    };

    Connection(const CPath& file, Mode mode);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Any number of statements without parameters.
    void execute(const std::string& script);

    template <class... Values>
    Rows query(Sql sql, const Values&... values)
    {
        Rows rows = prepared(sql);
        [[maybe_unused]] int index = 0;
        (rows.bind(++index, values), ...);
        return rows;
    }

    // As query, of values that the caller keeps until the rows are gone, which pairs may then be among.
    template <class... Values>
    Rows queryInPlace(Sql sql, const Values&... values)
    {
        Rows rows = prepared(sql);
        rows.m_bindsInPlace = true;
        [[maybe_unused]] int index = 0;
        (rows.bind(++index, values), ...);
        return rows;
    }

    // Answers how many rows it changed.
    template <class... Values>
    int run(Sql sql, const Values&... values)
    {
        Rows rows = prepared(sql);
        rows.m_bindsInPlace = true; // The values are there until it has run.
        [[maybe_unused]] int index = 0;
        (rows.bind(++index, values), ...);
        rows.next();
        return changedRows();
    }

    // The first column of the first row, if there is one.
    template <class... Values>
    std::optional<std::int64_t> integer(Sql sql, const Values&... values)
    {
        Rows rows = query(sql, values...);
        return rows.next() ? std::optional(rows.integer(0)) : std::nullopt;
    }

    template <class... Values>
    std::optional<std::string> text(Sql sql, const Values&... values)
    {
        Rows rows = query(sql, values...);
        return rows.next() ? std::optional(std::string(rows.text(0))) : std::nullopt;
    }

    std::int64_t lastInsertedRow() const;
    // Writes `bytes` over the start of a blob that the row of that rowid holds in that column, as large as
    // they are at least, in the pages where it lies: no record of the whole is made, as a statement makes
    // one.
    void writeBlob(Sql table, Sql column, std::int64_t row, std::string_view bytes);
    bool inTransaction() const;
    // A statement that finds the file locked by another connection waits for it 2 s at most, and for as long
    // as `ownWork` says that the holder is this program's own work, which ends by itself, up to `longest`.
    void waitLongerWhile(std::function<bool()> ownWork, std::chrono::milliseconds longest);
    // From now on, counts the pages of the log as each of this connection's commits leaves it.
    void countLogPages();
    // As the last commit left it, or as forgotten since.
    int logPages() const { return m_logPages; }
    void forgetLogPages() { m_logPages = 0; }
    // As another connection's commit left the log.
    void noteLogPages(int pages) { m_logPages = pages; }
    // Copies a table's rows from a database of the same schema; those before a failure stay copied.
    void copyRows(Connection& source, std::string_view table);

private:
    friend class Rows;

    Rows prepared(Sql sql);
    sqlite3_stmt* prepare(const char* sql);
    int changedRows() const;

    static int onBusy(void* connection, int attempt);

    sqlite3* m_handle = nullptr;
    int m_logPages = 0;
    std::function<bool()> m_ownWork;
    std::chrono::milliseconds m_longestWait{};
    std::chrono::steady_clock::time_point m_busySince;
    std::unordered_map<const char*, sqlite3_stmt*> m_idleStatements;
};

// While it lives, the connection's queries share one read lock instead of taking one each.
class ReadLock {
public:
    explicit ReadLock(Connection& connection);
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    Connection* m_connection; // Null inside a transaction, which has a lock already.
};

} // namespace Engine
