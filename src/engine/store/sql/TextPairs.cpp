#include "engine/store/sql/TextPairs.h"

#include <sqlite3.h>

namespace Engine {

namespace {

// What a bound pointer must be declared as to be read back.
constexpr const char* kPointerType = "Engine::TextPairs";

enum Column { First, Second, Source };

struct Cursor : sqlite3_vtab_cursor {
    std::span<const std::array<std::string_view, 2>> rows;
    std::size_t at = 0;
};

int connect(sqlite3* connection, void*, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int code =
        sqlite3_declare_vtab(connection, "CREATE TABLE x(first TEXT, second TEXT, source HIDDEN)");
    if (code != SQLITE_OK)
        return code;
    // Neither a library's schema nor its triggers may name it.
    sqlite3_vtab_config(connection, SQLITE_VTAB_DIRECTONLY);
    *table = new sqlite3_vtab{};
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table)
{
    delete table;
    return SQLITE_OK;
}

// Only rows that a statement was given can be read.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if (constraint.iColumn != Source || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (!constraint.usable)
            return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i] = {.argvIndex = 1, .omit = 1};
        info->estimatedCost = 1;
        return SQLITE_OK;
    }
    return SQLITE_CONSTRAINT;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new Cursor{};
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int, const char*, int count, sqlite3_value** values)
{
    auto& cursor = *static_cast<Cursor*>(base);
    const auto* pairs =
        count == 1 ? static_cast<const TextPairs*>(sqlite3_value_pointer(values[0], kPointerType)) : nullptr;
    cursor.rows = pairs ? pairs->rows : std::span<const std::array<std::string_view, 2>>();
    cursor.at = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cursor)
{
    ++static_cast<Cursor*>(cursor)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base)
{
    const auto& cursor = *static_cast<Cursor*>(base);
    return cursor.at >= cursor.rows.size();
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const auto& cursor = *static_cast<Cursor*>(base);
    if (column == Source) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const std::string_view text = cursor.rows[cursor.at][column];
    // The texts outlive the statement's run.
    sqlite3_result_text64(context, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* row)
{
    *row = static_cast<sqlite3_int64>(static_cast<Cursor*>(cursor)->at);
    return SQLITE_OK;
}

// Without xCreate it is a table of every connection that never appears in a schema.
constexpr sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = connect,
    .xBestIndex = bestIndex,
    .xDisconnect = disconnect,
    .xDestroy = nullptr,
    .xOpen = open,
    .xClose = close,
    .xFilter = filter,
    .xNext = next,
    .xEof = eof,
    .xColumn = column,
    .xRowid = rowid,
};

} // namespace

int AddTextPairsTable(sqlite3* connection)
{
    return sqlite3_create_module_v2(connection, "text_pairs", &kModule, nullptr, nullptr);
}

int BindTextPairs(sqlite3_stmt* statement, int index, const TextPairs& pairs)
{
    return sqlite3_bind_pointer(statement, index, const_cast<TextPairs*>(&pairs), kPointerType, nullptr);
}

} // namespace Engine
