#include "engine/store/sql/LogWriteBuffer.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// The default file system but for the log, whose first write beyond `failFrom` made on the log's own thread
// fails, as on a disk that is full for a moment. The log's own file system opens its files through the
// default one, so that it meets the failure as it would the kernel's.
std::atomic<sqlite3_int64> failFrom = -1;
std::atomic<int> failed = 0;
std::thread::id connectionsThread;
sqlite3_vfs* system = nullptr;
const sqlite3_io_methods* systemsMethods = nullptr;
sqlite3_io_methods logsMethods;

int failingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    if (sqlite3_int64 from = failFrom; from >= 0 && offset + amount > from &&
                                       std::this_thread::get_id() != connectionsThread &&
                                       failFrom.compare_exchange_strong(from, -1)) {
        ++failed;
        return SQLITE_FULL;
    }
    return systemsMethods->xWrite(file, data, amount, offset);
}

int failingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int code = system->xOpen(system, name, file, flags, outFlags);
    if (code == SQLITE_OK && (flags & SQLITE_OPEN_WAL) && file->pMethods) {
        systemsMethods = file->pMethods;
        logsMethods = *file->pMethods;
        logsMethods.xWrite = failingWrite;
        file->pMethods = &logsMethods;
    }
    return code;
}

class LogWriteBufferTest : public testing::Test {
protected:
    void SetUp() override
    {
        Engine::LogWriteBuffer::Vfs();
        system = sqlite3_vfs_find(nullptr);
        m_failing = *system;
        m_failing.zName = "log-writes-that-fail";
        m_failing.pNext = nullptr;
        m_failing.xOpen = failingOpen;
        sqlite3_vfs_register(&m_failing, 1);
        connectionsThread = std::this_thread::get_id();
        failFrom = -1;
    }

    void TearDown() override
    {
        failFrom = -1;
        sqlite3_vfs_register(system, 1);
        sqlite3_vfs_unregister(&m_failing);
    }

    std::string path() const { return m_folder.path().utf8() + "/library.sqlite"; }

    sqlite3* open() const
    {
        sqlite3* connection = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path().c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  Engine::LogWriteBuffer::Vfs()),
                  SQLITE_OK);
        return connection;
    }

    static int run(sqlite3* connection, const std::string& sql)
    {
        return sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
    }

    static long long count(sqlite3* connection)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "SELECT count(*) FROM t", -1, &statement, nullptr);
        const long long rows =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }

    // What another connection, through the default file system, finds in the library and its log.
    long long countElsewhere() const
    {
        sqlite3* connection = nullptr;
        sqlite3_open_v2(path().c_str(), &connection, SQLITE_OPEN_READONLY, system->zName);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "PRAGMA integrity_check", -1, &statement, nullptr);
        const bool sound =
            sqlite3_step(statement) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
        sqlite3_finalize(statement);
        const long long rows = sound ? count(connection) : -1;
        sqlite3_close(connection);
        return rows;
    }

    TemporaryFolder m_folder;
    sqlite3_vfs m_failing{};
};

// Some 30 MB of frames, so that most of them are written by the log's own thread, in a transaction that
// either fits SQLite's cache until its commit or spills its pages into the log as it goes.
TEST_F(LogWriteBufferTest, ALogWriteThatFailsOnItsThreadFailsTheChangeAndTheNextOneStores)
{
    for (const bool spills : {false, true}) {
        SCOPED_TRACE(spills ? "spilling" : "at the commit");
        sqlite3* const connection = open();
        ASSERT_EQ(run(connection, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                  "PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=" +
                                      std::string(spills ? "-2000" : "-200000") +
                                      "; DROP TABLE IF EXISTS t; CREATE TABLE t(v BLOB);"
                                      "INSERT INTO t VALUES (randomblob(100));"),
                  SQLITE_OK);
        failed = 0;
        failFrom = 1 << 20;
        const int inserted =
            run(connection, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 10000) INSERT INTO t SELECT randomblob(3000) FROM n");
        const int committed = inserted == SQLITE_OK ? run(connection, "COMMIT") : inserted;
        ASSERT_EQ(failed, 1) << "No frames were written on the log's own thread.";
        EXPECT_EQ(committed & 0xff, SQLITE_FULL) << sqlite3_errmsg(connection);
        run(connection, "ROLLBACK");
        EXPECT_EQ(count(connection), 1);
        EXPECT_EQ(countElsewhere(), 1);

        failFrom = -1;
        EXPECT_EQ(run(connection,
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                      "INSERT INTO t SELECT randomblob(3000) FROM n"),
                  SQLITE_OK)
            << sqlite3_errmsg(connection);
        EXPECT_EQ(countElsewhere(), 2001);
        EXPECT_EQ(sqlite3_close(connection), SQLITE_OK);
        EXPECT_EQ(countElsewhere(), 2001);
    }
}

} // namespace
