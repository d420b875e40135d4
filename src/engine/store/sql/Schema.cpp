/*
 * Brings a library's SQLite database to the current table layout and tells how a given database's
 * layout compares with it. The layout is an ordered list of SQL scripts, and the database's own
 * `user_version` records how many of them it has had, so a new library and an old one go through
 * the same loop and differ only in where they enter it. Creation and migration each wrap the
 * scripts and the new version number in one transaction, which makes a library either wholly of
 * the new version or unchanged. The format check only reads, and its answer tells whether a
 * migration applies.
 */
#include "engine/store/sql/Schema.h"

#include "engine/store/sql/Connection.h"
#include "foundation/identity/Uuid.h"

namespace Engine {

namespace {

// A multi-character constant, whose value the C++ standard leaves to the implementation; GCC and
// Clang put the first character in the highest byte. It fits the signed 32 bits that SQLite keeps
// for `application_id`. Libraries already written carry this number, so with another one
// `FormatOf` would answer `Unknown` for them.
constexpr int kApplicationId = 'QMDB';

// Step n makes version n. Once a version has been released its step never changes: add another.
constexpr const char* kSteps[] = {
    R"(
    CREATE TABLE library (
        only_row INTEGER PRIMARY KEY CHECK (only_row = 1),
        id TEXT NOT NULL,
        last_number INTEGER NOT NULL DEFAULT 0,  -- the highest ever given to a record
        change_count INTEGER NOT NULL DEFAULT 0  -- of transactions that changed records
    );
    CREATE TABLE property (id INTEGER PRIMARY KEY, value TEXT NOT NULL);

    -- Narrow, so that listing, trashing and restoring never touch the records' text.
    CREATE TABLE record (number INTEGER PRIMARY KEY, trashed INTEGER NOT NULL, added INTEGER NOT NULL);
    CREATE TABLE record_body (number INTEGER PRIMARY KEY, body BLOB NOT NULL);
    CREATE TABLE record_link (
        record INTEGER, field INTEGER, link TEXT,
        stored_name TEXT NOT NULL,               -- within the data folder; empty for a link that leads elsewhere
        PRIMARY KEY (record, field, link)
    ) WITHOUT ROWID;
    CREATE INDEX record_link_by_name ON record_link (stored_name);

    CREATE TABLE record_group (
        row INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, type INTEGER NOT NULL,
        name TEXT NOT NULL, modified INTEGER NOT NULL
    );
    CREATE TABLE group_rule (
        group_row INTEGER, name TEXT, value TEXT NOT NULL, PRIMARY KEY (group_row, name)
    ) WITHOUT ROWID;
    CREATE TABLE group_member (
        group_row INTEGER, record INTEGER, position INTEGER NOT NULL, PRIMARY KEY (group_row, record)
    ) WITHOUT ROWID;
    CREATE TABLE group_set (
        id TEXT PRIMARY KEY, name TEXT NOT NULL,
        members TEXT NOT NULL,                   -- group ids, one to a line
        modified INTEGER NOT NULL
    );
    CREATE TABLE group_set_list (position INTEGER PRIMARY KEY, id TEXT NOT NULL, collapsed INTEGER NOT NULL);

    CREATE TABLE sync_item (
        record INTEGER, kind INTEGER, name TEXT, -- see SyncItem
        guid TEXT,                               -- the server's; NULL until it has seen the item
        usn INTEGER NOT NULL DEFAULT 0,
        state INTEGER NOT NULL DEFAULT 0,
        actions INTEGER NOT NULL,                -- the changes that have not been sent
        changed_at INTEGER NOT NULL,
        groups_at INTEGER NOT NULL DEFAULT 0, read_status_at INTEGER NOT NULL DEFAULT 0,
        rating_at INTEGER NOT NULL DEFAULT 0, trash_at INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (record, kind, name)
    ) WITHOUT ROWID;
    CREATE INDEX sync_item_by_guid ON sync_item (guid) WHERE guid IS NOT NULL;
    CREATE TABLE sync_tombstone (
        guid TEXT PRIMARY KEY, kind INTEGER NOT NULL, usn INTEGER NOT NULL, deleted_at INTEGER NOT NULL
    ) WITHOUT ROWID;

    CREATE TABLE term_list (
        row INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, journals INTEGER NOT NULL,
        delimiters INTEGER NOT NULL, custom_delimiter TEXT NOT NULL
    );
    CREATE TABLE term_link (field INTEGER PRIMARY KEY, list INTEGER NOT NULL, position INTEGER NOT NULL);
    CREATE TABLE term (
        list INTEGER, key TEXT,                  -- the text without letter case
        text TEXT NOT NULL,
        abbreviation1 TEXT NOT NULL, abbreviation2 TEXT NOT NULL, abbreviation3 TEXT NOT NULL,
        PRIMARY KEY (list, key)
    ) WITHOUT ROWID;
    -- Leads from a journal's full name and from each abbreviation to its term.
    CREATE TABLE journal_name (list INTEGER, name TEXT, key TEXT, PRIMARY KEY (list, name, key)) WITHOUT ROWID;
    CREATE INDEX journal_name_by_term ON journal_name (list, key);
    -- The four name fields; Secondary and Alternate Title; Keywords, which semicolon and backslash divide.
    INSERT INTO term_list VALUES (1, 'Authors', 0, 0, ''), (2, 'Journals', 1, 0, ''), (3, 'Keywords', 0, 10, '');
    INSERT INTO term_link VALUES (4, 1, 0), (14, 1, 1), (24, 1, 2), (57, 1, 3), (13, 2, 0), (46, 2, 1), (7, 3, 0);
    )",

    R"(
    -- The library's order and the members of computed groups, so that opening needs no sort and no search.
    CREATE TABLE computed_list (
        name TEXT PRIMARY KEY,
        change_count INTEGER NOT NULL,           -- the library's, when the list was right
        basis BLOB NOT NULL,                     -- what else it depends on
        numbers BLOB NOT NULL
    );
    )",

    R"(
    -- Grows with each local change of the item, so that what sync sent can be told from what came after.
    ALTER TABLE sync_item ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
    -- The groups of a record, for sync, which sets them one record at a time.
    CREATE INDEX group_member_by_record ON group_member (record);
    )",

    R"(
    -- The GUID that a new item goes to the server with: one that was sent when the program stopped is sent
    -- again, so that the server doesn't take it as another item.
    ALTER TABLE sync_item ADD COLUMN sent_guid TEXT;
    CREATE INDEX sync_item_by_sent_guid ON sync_item (sent_guid) WHERE guid IS NULL AND sent_guid IS NOT NULL;
    -- What sync has yet to send, so that finding the next batch doesn't pass over all that it has sent.
    CREATE INDEX sync_item_unsent ON sync_item (record) WHERE guid IS NULL;
    CREATE INDEX sync_item_changed ON sync_item (record) WHERE guid IS NOT NULL AND actions != 0;
    CREATE INDEX sync_item_flagged ON sync_item (record) WHERE state != 0;
    )",

    R"(
    -- The account's activity feed as the syncs read it, for the library window to show.
    CREATE TABLE sync_activity (
        usn INTEGER, object_guid TEXT, uid TEXT NOT NULL, user_name TEXT NOT NULL, name TEXT NOT NULL,
        type INTEGER NOT NULL, action INTEGER NOT NULL, date INTEGER NOT NULL, count INTEGER NOT NULL,
        PRIMARY KEY (usn, object_guid)
    ) WITHOUT ROWID;
    )",

    R"(
    -- Times of local changes in milliseconds, as the sync server's are: in whole seconds, a change made a
    -- moment before a sync could look a second older than it was, and lose to an older change of the server.
    UPDATE sync_item SET changed_at = changed_at * 1000, groups_at = groups_at * 1000,
        read_status_at = read_status_at * 1000, rating_at = rating_at * 1000, trash_at = trash_at * 1000;
    UPDATE sync_tombstone SET deleted_at = deleted_at * 1000;
    UPDATE record_group SET modified = modified * 1000;
    UPDATE group_set SET modified = modified * 1000;
    )",

    R"(
    -- Of a file or figure: the CRC-32 of its bytes as the library last synced them, NULL when not known. A
    -- server's copy that still has them is no newer than what was written here since, whatever its time.
    ALTER TABLE sync_item ADD COLUMN synced_checksum INTEGER;
    )",

    R"(
    -- Of a synced reference: the sums of its fields as the library last synced them, by which a change on
    -- both sides that touched different fields is merged (RecordWire::FieldSums). Apart from sync_item, whose
    -- rows every sync reads, and which they would make twice as long.
    CREATE TABLE sync_fields (record INTEGER PRIMARY KEY, sums BLOB NOT NULL);
    -- References deleted here for good whose deletion reached the server: one that comes back, as another
    -- library had edited it meanwhile, is told to the user.
    CREATE TABLE sync_gone (guid TEXT PRIMARY KEY) WITHOUT ROWID;
    )",
};

// Follows from the list, so that a step appended there raises it by itself and libraries without
// that step become `Older`. With the eight steps above it is 8.
constexpr int kVersion = std::size(kSteps);

// The number of steps that the database has had, which is also the index in `kSteps` of the next
// one to run.
int versionOf(Connection& sql)
{
    // SQLite keeps `user_version` as a signed 32-bit number, so the cast loses nothing. It is 0 in
    // a database that never set it, which makes the first step the next.
    return static_cast<int>(sql.integer("PRAGMA user_version").value_or(0));
}

// Needs a transaction that the caller has begun and will commit. Steps can't be repeated: the
// sixth multiplies times by 1000, and run twice it would make them a thousand times too large.
// Meant for versions up to `kVersion`, since the number is written at the end whether or not a
// step ran.
void runMissingSteps(Connection& sql)
{
    // A library of version 5 runs `kSteps[5]`, `kSteps[6]` and `kSteps[7]`, which make versions 6,
    // 7 and 8.
    for (int version = versionOf(sql); version < kVersion; ++version)
        sql.execute(kSteps[version]);
    sql.execute("PRAGMA user_version = " + std::to_string(kVersion));
}

} // namespace

// For a database that is still empty: the first step creates its tables without `IF NOT EXISTS`,
// and the `library` table admits a single row.
void CreateSchema(Connection& sql)
{
    // The page size comes before `BEGIN`, because SQLite settles it when it first writes the
    // database and can't change it within a transaction. The application id comes after, so that
    // it appears in the file only together with the tables.
    sql.execute("PRAGMA page_size = " + std::to_string(kPageSize) +
                "; BEGIN; PRAGMA application_id = " + std::to_string(kApplicationId));
    runMissingSteps(sql);
    // Must follow the steps, the first of which makes the table. The counters of the row start at
    // their default of 0.
    sql.run("INSERT INTO library (only_row, id) VALUES (1, ?)", NewUuidText());
    sql.execute("COMMIT");
}

// Leaves the application id and the page size as they are, and the `library` row with its id too,
// so that the library keeps its identity.
void MigrateSchema(Connection& sql)
{
    sql.execute("BEGIN");
    // The version is read within the transaction, so the steps chosen fit the state that they
    // change.
    runMissingSteps(sql);
    sql.execute("COMMIT");
}

Quillmark::IDatabaseExtension::LibraryFormat FormatOf(Connection& sql)
{
    using enum Quillmark::IDatabaseExtension::LibraryFormat;
    const int version = versionOf(sql);
    // Other programs number their databases with `user_version` too, so the version means
    // something only once the application id matches. An empty database has 0 for both and is
    // `Unknown`.
    if (sql.integer("PRAGMA application_id") != kApplicationId || version < 1)
        return Unknown;
    // With `kVersion` at 8, version 7 is `Older`, 8 is `Current` and 9 is `Newer`, which has steps
    // that this program doesn't know.
    return version < kVersion ? Older : version > kVersion ? Newer : Current;
}

} // namespace Engine
