#include "programs/qmindex/IndexShard.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <QDir>

#include <sqlite3.h>

#include <map>
#include <string>
#include <tuple>

using testing::UnorderedElementsAre;

namespace {

std::vector<std::string> filesFound(const QString& shard, const QString& words)
{
    std::vector<std::string> files;
    for (const IndexShard::Hit& hit : IndexShard(shard).find(words, -1))
        files.push_back(hit.file.toStdString());
    return files;
}

} // namespace

// A run making a new shard beside its file finds the file there when it is done, made by a find and then
// written by another run: what each run stored is kept, and nothing is left beside.
TEST(IndexShard, ARunThatMadeItsShardBesideKeepsWhatAnotherStoredInTheFileMeanwhile)
{
    const TemporaryFolder folder;
    const QString file = folder.path().qstring() + "/References.0.sqlite";
    IndexShard making(file, IndexShard::Use::Indexing);
    making.begin();
    making.store("/records/Made.qmr", "Made", "orbit comet");
    {
        IndexShard other(file); // What a find makes, which a run that starts now writes to.
        other.begin();
        other.store("/records/Other.qmr", "Other", "orbit moon");
        other.store("/records/Both.qmr", "Both, as the other run saw it", "orbit");
        other.commit();
    }
    making.store("/records/Both.qmr", "Both", "orbit comet");
    making.commit();
    EXPECT_THAT(filesFound(file, "orbit"),
                UnorderedElementsAre("/records/Made.qmr", "/records/Other.qmr", "/records/Both.qmr"));
    EXPECT_THAT(filesFound(file, "comet"), UnorderedElementsAre("/records/Made.qmr", "/records/Both.qmr"));
    EXPECT_THAT(filesFound(file, "moon"), UnorderedElementsAre("/records/Other.qmr"));
    EXPECT_EQ(QDir(folder.path().qstring()).entryList({"*.making-*"}, QDir::Files), QStringList());
    // The run goes on in the file, as any run does.
    making.begin();
    making.forget("/records/Other.qmr");
    making.commit();
    EXPECT_THAT(filesFound(file, "moon"), testing::IsEmpty());
}

// A shard made with pages of 4 KB, as every shard was before, is read and written in its own pages, where a
// new one has pages of 64 KB.
TEST(IndexShard, AShardWithPagesOf4KBIsReadAndWrittenAsItIs)
{
    const TemporaryFolder folder;
    const auto pageSize = [](const QString& file) {
        sqlite3* database = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "PRAGMA page_size", -1, &statement, nullptr);
        const int size = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return size;
    };
    const QString file = folder.path().qstring() + "/References.0.sqlite";
    {
        IndexShard made(file);
        made.begin();
        made.store("/records/Old.qmr", "Old", "orbit comet");
        made.commit();
    }
    EXPECT_EQ(pageSize(file), 65536);
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database,
                               "PRAGMA journal_mode = DELETE; PRAGMA page_size = 4096; VACUUM; "
                               "PRAGMA journal_mode = WAL",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(database);
    }
    ASSERT_EQ(pageSize(file), 4096);
    for (const auto use : {IndexShard::Use::Finding, IndexShard::Use::Indexing}) {
        IndexShard shard(file, use);
        shard.begin();
        shard.store(use == IndexShard::Use::Finding ? "/records/New.qmr" : "/records/Newer.qmr", "New",
                    "orbit moon");
        shard.commit();
    }
    EXPECT_THAT(filesFound(file, "orbit"),
                UnorderedElementsAre("/records/Old.qmr", "/records/New.qmr", "/records/Newer.qmr"));
    EXPECT_THAT(filesFound(file, "comet"), UnorderedElementsAre("/records/Old.qmr"));
    EXPECT_EQ(pageSize(file), 4096);
}

// A run making a new shard gathers and merges its words in its own way: once made, the shard has the usual
// settings, which later runs, storing a few records each, go by.
TEST(IndexShard, AShardMadeByARunKeepsTheUsualSettingsOnceMade)
{
    const TemporaryFolder folder;
    const QString file = folder.path().qstring() + "/References.0.sqlite";
    {
        IndexShard making(file, IndexShard::Use::Indexing);
        making.begin();
        making.store("/records/Made.qmr", "Made", "orbit comet");
        making.commit();
    }
    std::map<std::string, std::string> settings;
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT k, v FROM words_config", -1, &statement, nullptr),
              SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW)
        settings[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close(database);
    EXPECT_EQ(settings["hashsize"], "67108864");
    EXPECT_EQ(settings["automerge"], "4");
    EXPECT_EQ(settings["crisismerge"], "16");
    EXPECT_THAT(filesFound(file, "comet"), UnorderedElementsAre("/records/Made.qmr"));
}

// A run making a new shard stores the words of most of its records in parts beside it, which the shard takes
// in as it commits: it finds and ranks as a shard that stored every record itself, records changed or
// forgotten as it was made too, and is whole by SQLite's own check of it.
TEST(IndexShard, AShardMadeInPartsFindsAndRanksAsOneThatStoredEachRecordItself)
{
    const TemporaryFolder folder;
    const QString made = folder.path().qstring() + "/References.0.sqlite";
    const QString stored = folder.path().qstring() + "/References.1.sqlite";
    const auto fileOf = [](int record) { return QString("/records/%1.qmr").arg(record); };
    const auto wordsOf = [](int record, const char* changed = "") {
        QByteArray words = "orbit" + QByteArray(" comet").repeated(record % 4) + " w" +
                           QByteArray::number(record % 7) + " n" + QByteArray::number(record) + changed;
        return words;
    };
    for (const auto& [file, use] :
         {std::pair{made, IndexShard::Use::Indexing}, std::pair{stored, IndexShard::Use::Finding}}) {
        IndexShard shard(file, use);
        shard.begin();
        for (int record = 0; record < 6000; ++record)
            shard.store(fileOf(record), QString::number(record), wordsOf(record));
        for (int record = 4000; record < 6000; record += 37)
            shard.store(fileOf(record), "changed", wordsOf(record, " moon"));
        for (int record = 4010; record < 6000; record += 53)
            shard.forget(fileOf(record));
        shard.commit();
    }
    EXPECT_EQ(QDir(folder.path().qstring()).entryList({"*.making-*"}, QDir::Files), QStringList());
    const auto hits = [](const QString& file, const QString& words) {
        std::vector<std::tuple<std::string, std::string, double>> found;
        qint64 total = 0;
        for (const IndexShard::Hit& hit : IndexShard(file).find(words, 100, &total))
            found.emplace_back(hit.file.toStdString(), hit.displayName.toStdString(), hit.rank);
        return std::pair(found, total);
    };
    for (const char* words : {"orbit", "comet", "w3", "moon", "n4010", "n5999", "\"orbit\" \"w5\"", "n12"})
        EXPECT_EQ(hits(made, words), hits(stored, words)) << words;
    EXPECT_EQ(hits(made, "moon").second, 55 - 1); // Those changed, but one forgotten after.
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(made.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database, "INSERT INTO words(words) VALUES('integrity-check')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_close(database);
}
