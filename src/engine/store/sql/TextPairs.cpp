/*
 * Lets SQL read arrays in memory as table rows, through two virtual tables that share one set of
 * templated callbacks. A bind function hands SQLite the address of the caller's pairs under a type
 * name; bestIndex turns the table's argument into the single value that filter receives; filter
 * recovers the pointer, and the cursor then walks the span by index. Only the span is copied, so
 * the pairs and the texts they view must stay in place until the statement has been reset.
 */
#include "engine/store/sql/TextPairs.h"

#include <sqlite3.h>

namespace Engine {

namespace {

// What a bound pointer must be declared as to be read back, and the table's columns.
template <class Pairs>
struct Kind;
template <>
struct Kind<TextPairs> {
    // SQLite compares this name when the pointer is read back. Pairs bound for one table and given
    // to the other come out as null, not as a wrongly cast object.
    static constexpr const char* kPointerType = "Engine::TextPairs";
    static constexpr const char* kDeclaration = "CREATE TABLE x(first TEXT, second TEXT, source HIDDEN)";
};
template <>
struct Kind<NumberPairs> {
    static constexpr const char* kPointerType = "Engine::NumberPairs";
    static constexpr const char* kDeclaration =
        "CREATE TABLE x(first INTEGER, second INTEGER, source HIDDEN)";
};

// In the order of both declarations. First and Second, 0 and 1, are also the indexes into a pair's
// array.
enum Column { First, Second, Source };

template <class Pairs>
struct Cursor : sqlite3_vtab_cursor {
    decltype(Pairs::rows) rows;
    std::size_t at = 0;
};

// An empty view may have a null data pointer, which SQLite would take for NULL; the literal keeps
// it an empty text.
void result(sqlite3_context* context, std::string_view text)
{
    // The texts outlive the statement's run.
    sqlite3_result_text64(context, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void result(sqlite3_context* context, std::int64_t number)
{
    sqlite3_result_int64(context, number);
}

template <class Pairs>
int connect(sqlite3* connection, void*, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int code = sqlite3_declare_vtab(connection, Kind<Pairs>::kDeclaration);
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
    // The argument in `text_pairs(?)` reaches the planner as an equality on the hidden column
    // source.
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if (constraint.iColumn != Source || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        // The value would come from a table that this plan reads later. Refusing makes SQLite try
        // another join order.
        if (!constraint.usable)
            return SQLITE_CONSTRAINT;
        // argvIndex counts from 1, so this value is values[0] in filter. omit asks SQLite not to
        // test the equality again: column answers null for source, and null equals nothing.
        info->aConstraintUsage[i] = {.argvIndex = 1, .omit = 1};
        info->estimatedCost = 1;
        return SQLITE_OK;
    }
    return SQLITE_CONSTRAINT;
}

template <class Pairs>
int open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new Cursor<Pairs>{};
    return SQLITE_OK;
}

template <class Pairs>
int close(sqlite3_vtab_cursor* cursor)
{
    // SQLite knows only the base, which has no virtual destructor, so the cursor is deleted as the
    // type that open made.
    delete static_cast<Cursor<Pairs>*>(cursor);
    return SQLITE_OK;
}

template <class Pairs>
int filter(sqlite3_vtab_cursor* base, int, const char*, int count, sqlite3_value** values)
{
    auto& cursor = *static_cast<Cursor<Pairs>*>(base);
    const auto* pairs =
        count == 1 ? static_cast<const Pairs*>(sqlite3_value_pointer(values[0], Kind<Pairs>::kPointerType))
                   : nullptr;
    // A plain value, NULL or a pointer of another type gives no rows rather than an error.
    cursor.rows = pairs ? pairs->rows : decltype(Pairs::rows)();
    // One cursor may be filtered several times in a run, as on the inner side of a join, and each
    // scan starts over.
    cursor.at = 0;
    return SQLITE_OK;
}

template <class Pairs>
int next(sqlite3_vtab_cursor* cursor)
{
    ++static_cast<Cursor<Pairs>*>(cursor)->at;
    return SQLITE_OK;
}

template <class Pairs>
int eof(sqlite3_vtab_cursor* base)
{
    const auto& cursor = *static_cast<Cursor<Pairs>*>(base);
    // With two rows, at goes 0, 1, 2 and the scan ends at 2; an empty span ends before its first
    // row.
    return cursor.at >= cursor.rows.size();
}

template <class Pairs>
int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const auto& cursor = *static_cast<Cursor<Pairs>*>(base);
    if (column == Source)
        sqlite3_result_null(context);
    else
        result(context, cursor.rows[cursor.at][column]);
    return SQLITE_OK;
}

template <class Pairs>
int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* row)
{
    *row = static_cast<sqlite3_int64>(static_cast<Cursor<Pairs>*>(cursor)->at);
    return SQLITE_OK;
}

// Without xCreate it is a table of every connection that never appears in a schema.
template <class Pairs>
constexpr sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = connect<Pairs>,
    .xBestIndex = bestIndex,
    .xDisconnect = disconnect,
    .xDestroy = nullptr,
    .xOpen = open<Pairs>,
    .xClose = close<Pairs>,
    .xFilter = filter<Pairs>,
    .xNext = next<Pairs>,
    .xEof = eof<Pairs>,
    .xColumn = column<Pairs>,
    .xRowid = rowid<Pairs>,
};

template <class Pairs>
int bind(sqlite3_stmt* statement, int index, const Pairs& pairs)
{
    // The API takes a non-const pointer, but filter reads it back as const. The null destructor
    // leaves the pairs with the caller.
    return sqlite3_bind_pointer(statement, index, const_cast<Pairs*>(&pairs), Kind<Pairs>::kPointerType,
                                nullptr);
}

} // namespace

int AddPairsTables(sqlite3* connection)
{
    const int code =
        sqlite3_create_module_v2(connection, "text_pairs", &kModule<TextPairs>, nullptr, nullptr);
    return code != SQLITE_OK ? code
                             : sqlite3_create_module_v2(connection, "number_pairs", &kModule<NumberPairs>,
                                                        nullptr, nullptr);
}

int BindTextPairs(sqlite3_stmt* statement, int index, const TextPairs& pairs)
{
    return bind(statement, index, pairs);
}

int BindNumberPairs(sqlite3_stmt* statement, int index, const NumberPairs& pairs)
{
    return bind(statement, index, pairs);
}

} // namespace Engine
