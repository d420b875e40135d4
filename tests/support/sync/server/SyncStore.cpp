#include "SyncStore.h"

#include <QUuid>

#include <stdexcept>
#include <utility>

namespace {

// One statement of the store's, its values bound in order, ready again for the next use when it goes.
class Statement {
public:
    Statement(SyncStore::Statements& statements, const char* sql) : m_statement(statements.prepared(sql)) {}
    ~Statement()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The text is the caller's until the statement has stepped, which it does before the text goes: a
    // reference's content copied for each row was a good part of the store's time.
    Statement& bind(const std::string& text)
    {
        sqlite3_bind_text(m_statement, ++m_index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& bind(std::int64_t number)
    {
        sqlite3_bind_int64(m_statement, ++m_index, number);
        return *this;
    }
    bool step() { return sqlite3_step(m_statement) == SQLITE_ROW; }
    std::string text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return bytes ? std::string(bytes, sqlite3_column_bytes(m_statement, column)) : std::string();
    }
    std::int64_t number(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_index = 0;
};

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, email TEXT UNIQUE, password TEXT, uid TEXT,
    update_count INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS tokens(token TEXT PRIMARY KEY, account INTEGER, expiration INTEGER);
CREATE TABLE IF NOT EXISTS items(account INTEGER, guid TEXT, kind TEXT, usn INTEGER, expunged INTEGER,
    name TEXT, parent TEXT, spec TEXT, type TEXT, content TEXT, owner TEXT, checksum TEXT, file TEXT,
    size INTEGER, created INTEGER, updated INTEGER, PRIMARY KEY(account, guid));
CREATE INDEX IF NOT EXISTS items_by_usn ON items(account, usn);
CREATE INDEX IF NOT EXISTS items_by_owner ON items(account, owner, usn);
CREATE TABLE IF NOT EXISTS activities(account INTEGER, usn INTEGER, type TEXT, action TEXT, guid TEXT,
    name TEXT, date INTEGER, actor TEXT);
CREATE INDEX IF NOT EXISTS activities_by_usn ON activities(account, usn);
CREATE TABLE IF NOT EXISTS members(library TEXT, email TEXT, token TEXT, read_only INTEGER, joined INTEGER);
CREATE TABLE IF NOT EXISTS shared_groups(guid TEXT, name TEXT, sharer TEXT, email TEXT, read_only INTEGER);
)";

std::string NewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

SyncStore::Item ReadItem(const Statement& row)
{
    SyncStore::Item item;
    item.guid = row.text(0);
    item.kind = row.text(1);
    item.usn = row.number(2);
    item.expunged = row.number(3) != 0;
    item.name = row.text(4);
    item.parent = row.text(5);
    item.spec = row.text(6);
    item.type = row.text(7);
    item.content = row.text(8);
    item.owner = row.text(9);
    item.checksum = row.text(10);
    item.fileName = row.text(11);
    item.size = row.number(12);
    item.created = row.number(13);
    item.updated = row.number(14);
    return item;
}

constexpr const char* kItemColumns = "guid, kind, usn, expunged, name, parent, spec, type, content, owner, "
                                     "checksum, file, size, created, updated";

} // namespace

SyncStore::SyncStore(const std::string& file)
{
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file);
    m_statements.m_db = m_db;
    // A new store's pages are of 16 KB, so that a few references' rows share one: of 4 KB, each reference
    // (3 KB of JSON, mostly) took a page of its own, and each page went into the log, two writes of the
    // system's each, and back into the file.
    run("PRAGMA page_size=16384");
    run("PRAGMA journal_mode=WAL");
    run("PRAGMA synchronous=NORMAL");
    // Each reference's row also goes into the index of GUIDs, which a client may make at random, so that in a
    // large library each request changes a page of the index for nearly every reference. Checkpointed at
    // every 4 MB of log, as by default, the file took those pages again and again, flushed each time, and a
    // reference took longer the more the library held. As a server sized for its libraries does, it keeps
    // a log of 256 MB between checkpoints, and its pages in 64 MB of memory.
    run("PRAGMA cache_size=-65536");
    if (const std::int64_t pageSize = integer("PRAGMA page_size"); pageSize > 0)
        m_checkpointFrames = static_cast<int>(kCheckpointBytes / pageSize);
    run(kSchema);
    // A data folder of a server that didn't note who made a change names none.
    if (sqlite3_exec(m_db, "SELECT actor FROM activities LIMIT 0", nullptr, nullptr, nullptr) != SQLITE_OK)
        run("ALTER TABLE activities ADD COLUMN actor TEXT");
    // A checkpoint writes 256 MB of the log's pages into the file and flushes it, and took that time from
    // the request whose commit came to it. As a server does that answers while it writes, the pages are
    // written and flushed on a connection of its own; the request that comes to the log's size after
    // that writes only what the requests since then added, so that the log starts again from its
    // beginning.
    // A connection knows the file's log only once it has read the file: until then its checkpoints did
    // nothing, and the request that came to the log's size after one wrote all of its pages.
    if (sqlite3_open_v2(file.c_str(), &m_checkpoints, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_checkpoints, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        sqlite3_close(m_checkpoints);
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + file);
    }
    sqlite3_wal_hook(m_db, &SyncStore::committed, this);
    m_checkpointer = std::thread(&SyncStore::checkpoint, this);
}

SyncStore::~SyncStore()
{
    {
        const std::lock_guard hold(m_checkpointLock);
        m_ending = true;
    }
    m_checkpointDue.notify_one();
    m_checkpointer.join();
    sqlite3_close(m_checkpoints);
    m_statements.clear();
    sqlite3_close(m_db);
}

int SyncStore::committed(void* store, sqlite3* db, const char* name, int frames)
{
    auto* self = static_cast<SyncStore*>(store);
    if (frames < self->m_checkpointFrames)
        return SQLITE_OK;
    std::unique_lock hold(self->m_checkpointLock);
    if (self->m_running)
        return SQLITE_OK;
    if (self->m_made) {
        self->m_made = false;
        hold.unlock();
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    self->m_due = true;
    hold.unlock();
    self->m_checkpointDue.notify_one();
    return SQLITE_OK;
}

void SyncStore::checkpoint()
{
    std::unique_lock hold(m_checkpointLock);
    for (;;) {
        m_checkpointDue.wait(hold, [this] { return m_due || m_ending; });
        if (m_ending)
            return;
        m_due = false;
        m_running = true;
        hold.unlock();
        // What the requests wrote meanwhile is written too, until little is left for the request that puts
        // the rest in: that request took as long as the requests while the first pages were written had
        // written.
        for (int pass = 0, before = 0; pass < kPasses; ++pass) {
            int frames = 0, written = 0;
            if (sqlite3_wal_checkpoint_v2(m_checkpoints, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames,
                                          &written) != SQLITE_OK ||
                frames - std::exchange(before, frames) <= m_checkpointFrames / kLeftOver)
                break;
        }
        hold.lock();
        m_running = false;
        m_made = true;
    }
}

sqlite3_stmt* SyncStore::Statements::prepared(const char* sql)
{
    sqlite3_stmt*& statement = m_prepared[sql];
    if (!statement &&
        sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    return statement;
}

void SyncStore::Statements::clear()
{
    for (const auto& [sql, statement] : m_prepared)
        sqlite3_finalize(statement);
    m_prepared.clear();
}

void SyncStore::begin()
{
    run("BEGIN");
}

void SyncStore::commit() noexcept
{
    for (const auto& [account, count] : m_counts)
        Statement(m_statements, "UPDATE accounts SET update_count = ? WHERE id = ?")
            .bind(count)
            .bind(account)
            .step();
    m_counts.clear();
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

std::int64_t SyncStore::integer(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = 0;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

void SyncStore::run(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "failed";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

void SyncStore::addAccount(const std::string& email, const std::string& password)
{
    // An account that a restarted server names again keeps what it holds.
    Statement(m_statements, "INSERT INTO accounts(email, password, uid) VALUES(?, ?, ?)"
                            " ON CONFLICT(email) DO UPDATE SET password = excluded.password")
        .bind(email)
        .bind(password)
        .bind(NewId())
        .step();
}

std::optional<SyncStore::Account> SyncStore::signIn(const std::string& email, const std::string& password)
{
    Statement row(m_statements, "SELECT id, email, uid FROM accounts WHERE email = ? AND password = ?");
    row.bind(email).bind(password);
    if (!row.step())
        return std::nullopt;
    return Account{row.number(0), row.text(1), row.text(2), row.text(1)};
}

std::string SyncStore::issueToken(std::int64_t account, std::int64_t expiration)
{
    const std::string token = NewId() + NewId();
    Statement(m_statements, "INSERT INTO tokens VALUES(?, ?, ?)")
        .bind(token)
        .bind(account)
        .bind(expiration)
        .step();
    return token;
}

std::optional<SyncStore::Account> SyncStore::accountOfToken(const std::string& token, std::int64_t now)
{
    Statement row(m_statements,
                  "SELECT a.id, a.email, a.uid FROM tokens t JOIN accounts a ON a.id = t.account "
                  "WHERE t.token = ? AND t.expiration > ?");
    row.bind(token).bind(now);
    if (!row.step())
        return std::nullopt;
    return Account{row.number(0), row.text(1), row.text(2), row.text(1)};
}

void SyncStore::endSessions()
{
    run("DELETE FROM tokens");
}

std::optional<SyncStore::Account> SyncStore::accountOfEmail(const std::string& email)
{
    Statement row(m_statements, "SELECT id, email, uid FROM accounts WHERE email = ?");
    row.bind(email);
    if (!row.step())
        return std::nullopt;
    return Account{row.number(0), row.text(1), row.text(2), row.text(1)};
}

std::optional<SyncStore::Account> SyncStore::accountOfUid(const std::string& uid)
{
    Statement row(m_statements, "SELECT id, email, uid FROM accounts WHERE uid = ?");
    row.bind(uid);
    if (!row.step())
        return std::nullopt;
    return Account{row.number(0), row.text(1), row.text(2), row.text(1)};
}

std::int64_t SyncStore::nextUsn(std::int64_t account)
{
    if (sqlite3_get_autocommit(m_db)) {
        Statement row(
            m_statements,
            "UPDATE accounts SET update_count = update_count + 1 WHERE id = ? RETURNING update_count");
        row.bind(account);
        return row.step() ? row.number(0) : 0;
    }
    auto count = m_counts.find(account);
    if (count == m_counts.end())
        count = m_counts.emplace(account, updateCount(account)).first;
    return ++count->second;
}

std::int64_t SyncStore::updateCount(std::int64_t account)
{
    if (const auto count = m_counts.find(account); count != m_counts.end())
        return count->second;
    Statement row(m_statements, "SELECT update_count FROM accounts WHERE id = ?");
    row.bind(account);
    return row.step() ? row.number(0) : 0;
}

void SyncStore::put(std::int64_t account, const Item& item)
{
    Statement(m_statements,
              "INSERT OR REPLACE INTO items(account, guid, kind, usn, expunged, name, parent, spec, type, "
              "content, owner, checksum, file, size, created, updated) "
              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(account)
        .bind(item.guid)
        .bind(item.kind)
        .bind(item.usn)
        .bind(std::int64_t(item.expunged))
        .bind(item.name)
        .bind(item.parent)
        .bind(item.spec)
        .bind(item.type)
        .bind(item.content)
        .bind(item.owner)
        .bind(item.checksum)
        .bind(item.fileName)
        .bind(item.size)
        .bind(item.created)
        .bind(item.updated)
        .step();
}

std::optional<SyncStore::Item> SyncStore::item(std::int64_t account, const std::string& guid)
{
    static const std::string sql =
        std::string("SELECT ") + kItemColumns + " FROM items WHERE account = ? AND guid = ?";
    Statement row(m_statements, sql.c_str());
    row.bind(account).bind(guid);
    if (!row.step())
        return std::nullopt;
    return ReadItem(row);
}

std::vector<SyncStore::Item> SyncStore::itemsAfter(std::int64_t account, std::int64_t usn, int most)
{
    static const std::string sql = std::string("SELECT ") + kItemColumns +
                                   " FROM items WHERE account = ? AND usn > ? ORDER BY usn LIMIT ?";
    Statement row(m_statements, sql.c_str());
    row.bind(account).bind(usn).bind(std::int64_t(most));
    std::vector<Item> items;
    while (row.step())
        items.push_back(ReadItem(row));
    return items;
}

std::vector<SyncStore::Item> SyncStore::resourcesOf(std::int64_t account, const std::string& reference)
{
    static const std::string sql =
        std::string("SELECT ") + kItemColumns +
        " FROM items WHERE account = ? AND owner = ? AND expunged = 0 ORDER BY usn";
    Statement row(m_statements, sql.c_str());
    row.bind(account).bind(reference);
    std::vector<Item> items;
    while (row.step())
        items.push_back(ReadItem(row));
    return items;
}

int SyncStore::count(std::int64_t account, const std::string& kind)
{
    Statement row(m_statements, "SELECT count(*) FROM items WHERE account = ? AND kind = ? AND expunged = 0");
    row.bind(account).bind(kind);
    return row.step() ? static_cast<int>(row.number(0)) : 0;
}

std::int64_t SyncStore::resourceBytes(std::int64_t account)
{
    Statement row(m_statements, "SELECT coalesce(sum(size), 0) FROM items WHERE account = ? AND kind IN"
                                " ('file', 'figure') AND expunged = 0");
    row.bind(account);
    return row.step() ? row.number(0) : 0;
}

void SyncStore::addActivity(std::int64_t account, std::int64_t usn, const std::string& type,
                            const std::string& action, const std::string& guid, const std::string& name,
                            std::int64_t date, const std::string& by)
{
    Statement(m_statements, "INSERT INTO activities VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(account)
        .bind(usn)
        .bind(type)
        .bind(action)
        .bind(guid)
        .bind(name)
        .bind(date)
        .bind(by)
        .step();
}

std::vector<SyncStore::Activity> SyncStore::activities(std::int64_t account, std::int64_t after,
                                                       std::int64_t before)
{
    Statement row(m_statements, "SELECT usn, date, type, action, guid, name, actor FROM activities "
                                "WHERE account = ? AND usn > ? AND usn <= ? ORDER BY usn");
    row.bind(account).bind(after).bind(before);
    std::vector<Activity> found;
    while (row.step())
        found.push_back(
            {row.number(0), row.number(1), row.text(2), row.text(3), row.text(4), row.text(5), row.text(6)});
    return found;
}

void SyncStore::invite(const std::string& library, const Member& member)
{
    Statement(m_statements, "INSERT INTO members VALUES(?, ?, ?, ?, ?)")
        .bind(library)
        .bind(member.email)
        .bind(member.token)
        .bind(std::int64_t(member.readOnly))
        .bind(std::int64_t(member.joined))
        .step();
}

bool SyncStore::setMember(const std::string& library, const std::string& token, std::optional<bool> readOnly,
                          bool remove)
{
    if (remove)
        Statement(m_statements, "DELETE FROM members WHERE library = ? AND token = ?")
            .bind(library)
            .bind(token)
            .step();
    else
        Statement(m_statements, "UPDATE members SET read_only = ? WHERE library = ? AND token = ?")
            .bind(std::int64_t(readOnly.value_or(false)))
            .bind(library)
            .bind(token)
            .step();
    return sqlite3_changes(m_db) > 0;
}

std::vector<SyncStore::Member> SyncStore::members(const std::string& library)
{
    Statement row(m_statements,
                  "SELECT email, token, read_only, joined FROM members WHERE library = ? ORDER BY rowid");
    row.bind(library);
    std::vector<Member> found;
    while (row.step())
        found.push_back({row.text(0), row.text(1), row.number(2) != 0, row.number(3) != 0});
    return found;
}

std::vector<std::pair<std::string, SyncStore::Member>> SyncStore::sharedWith(const std::string& email)
{
    Statement row(m_statements,
                  "SELECT library, email, token, read_only, joined FROM members WHERE email = ?");
    row.bind(email);
    std::vector<std::pair<std::string, Member>> found;
    while (row.step())
        found.push_back({row.text(0), {row.text(1), row.text(2), row.number(3) != 0, row.number(4) != 0}});
    return found;
}

void SyncStore::join(const std::string& email)
{
    Statement(m_statements, "UPDATE members SET joined = 1 WHERE email = ?").bind(email).step();
}

void SyncStore::shareGroup(const std::string& group, const std::string& name, const std::string& sharer,
                           const std::string& email, bool readOnly)
{
    // Shared again with someone, the group is shared with them once, as it is now.
    Statement(m_statements, "DELETE FROM shared_groups WHERE guid = ? AND email = ?")
        .bind(group)
        .bind(email)
        .step();
    Statement(m_statements, "INSERT INTO shared_groups VALUES(?, ?, ?, ?, ?)")
        .bind(group)
        .bind(name)
        .bind(sharer)
        .bind(email)
        .bind(std::int64_t(readOnly))
        .step();
}

bool SyncStore::setGroupMember(const std::string& group, const std::string& email,
                               std::optional<bool> readOnly, bool remove)
{
    if (remove)
        Statement(m_statements, "DELETE FROM shared_groups WHERE guid = ? AND email = ?")
            .bind(group)
            .bind(email)
            .step();
    else
        Statement(m_statements, "UPDATE shared_groups SET read_only = ? WHERE guid = ? AND email = ?")
            .bind(std::int64_t(readOnly.value_or(false)))
            .bind(group)
            .bind(email)
            .step();
    return sqlite3_changes(m_db) > 0;
}

std::vector<SyncStore::SharedGroup> SyncStore::sharedGroups(const std::string& group,
                                                            const std::string& email)
{
    Statement row(m_statements, "SELECT guid, name, sharer, email, read_only FROM shared_groups "
                                "WHERE (? = '' OR guid = ?) AND (? = '' OR email = ?) ORDER BY rowid");
    row.bind(group).bind(group).bind(email).bind(email);
    std::vector<SharedGroup> found;
    while (row.step())
        found.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.number(4) != 0});
    return found;
}
