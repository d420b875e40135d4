#include "programs/qmindex/IndexShard.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <QDir>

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
