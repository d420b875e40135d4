/*
 * Checks the cache of content file records: when it is believed, when it is thrown away, and when
 * a shipped template takes its place. The fixture writes small files to a temporary folder,
 * records their times, stores the records and reads them back through a new cache object, so that
 * nothing carries over in memory. A record counts only while its file exists and still has the
 * recorded time. The last two tests check the time comparisons for files and folders on their own.
 */
#include "bibstyle/ContentCacheFile.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

namespace {

using std::chrono::milliseconds;
using testing::ElementsAre;
using testing::IsEmpty;

class ContentCache : public testing::Test {
protected:
    // The cache file's name is the same for each test of a run, and each begins with none.
    void SetUp() override { CFileUtils::remove(cacheFile()); }
    void TearDown() override { CFileUtils::remove(cacheFile()); }

    // The names of the records that the file holds, or none when it reads as invalid.
    std::optional<std::vector<std::string>> read() const
    {
        std::vector<std::string> taken;
        // The callback's answer matters to the reader as well as to this list: each false marks a
        // stale record, and the tenth makes the whole file invalid.
        const bool valid = cache().doReadCacheFile([&](const CContentFileInfo& record) {
            // A file that is gone has no time, so its record counts as stale.
            const auto time = GetFileTime(record.path);
            const bool current = time && CContentFileInfo::IsCurrent(*time, record.time);
            if (current)
                taken.push_back(record.path.get_item(CPath::item_name).utf8());
            return current;
        });
        return valid ? std::optional(taken) : std::nullopt;
    }

    ContentCacheFile cache() const { return {name, content.path(), shipped.path()}; }
    CPath cacheFile() const { return ApplicationSupportFolder() / name; }

    // Content files with their records as they are now.
    std::vector<CContentFileInfo> files(int count, const char* prefix = "f") const
    {
        std::vector<CContentFileInfo> records;
        for (int index = 0; index < count; ++index) {
            const CPath path = content.write(prefix + std::to_string(index) + ".qms", "x");
            records.push_back({path, "General", *GetFileTime(path)});
        }
        return records;
    }

    const CPath name = "test cache." + std::to_string(testing::UnitTest::GetInstance()->random_seed());
    const TemporaryFolder content, shipped;
};

TEST_F(ContentCache, KeepsWhatIsCurrentAndGivesUpAfterTenStaleRecords)
{
    for (const int stale : {9, 10}) {
        std::vector<CContentFileInfo> records = files(12);
        for (int index = 0; index < stale; ++index)
            records[index].time -= milliseconds(1500);
        // A record without a path must neither be returned nor count as stale. With nine stale
        // records it would otherwise be the tenth, and the read would fail instead of giving the
        // 12 - 9 = 3 that remain.
        records.insert(records.begin() + 1, {CPath(), "no path", records[0].time});
        cache().WriteCacheFile(records);
        if (stale == 9)
            EXPECT_EQ(read()->size(), 3u);
        else
            EXPECT_EQ(read(), std::nullopt);
    }
}

TEST_F(ContentCache, IsInvalidWhenEmptyOrForAnotherFolder)
{
    cache().WriteCacheFile({});
    EXPECT_EQ(ContentsOf(cacheFile()), "");
    EXPECT_EQ(read(), std::nullopt);

    cache().WriteCacheFile(files(2));
    ASSERT_TRUE(read().has_value());
    std::string bytes = ContentsOf(cacheFile());
    // The folder's path follows four bytes at the start of the file, so this is its last byte: for
    // a path of 20 bytes, index 23. Flipping one bit names another folder of the same length, and
    // the records must then be refused.
    bytes[4 + content.path().utf8().size() - 1] ^= 1;
    ASSERT_TRUE(CFileUtils::write(cacheFile(), bytes));
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(ContentCache, ADamagedLengthEndsTheRecordsThatStand)
{
    cache().WriteCacheFile(files(3));
    const std::string whole = ContentsOf(cacheFile());
    // The last place where the folder's path occurs is inside the third record's own path, and the
    // four bytes before it hold that path's length.
    const std::size_t third = whole.rfind(content.path().utf8()) - 4;
    // Read as signed little-endian numbers, these are -1 and 2147483647. Neither fits the bytes
    // that are left, so reading stops there and keeps the two records before it.
    for (const std::string length : {"\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\x7F"}) {
        ASSERT_TRUE(CFileUtils::write(cacheFile(), std::string(whole).replace(third, 4, length)));
        EXPECT_THAT(read(), testing::Optional(ElementsAre("f0.qms", "f1.qms")));
    }
    // Cutting three bytes off the end leaves the third record incomplete, with the same result as
    // a bad length.
    ASSERT_TRUE(CFileUtils::write(cacheFile(), whole.substr(0, whole.size() - 3)));
    EXPECT_THAT(read(), testing::Optional(ElementsAre("f0.qms", "f1.qms")));
}

TEST_F(ContentCache, TakesTheShippedTemplateWhenItIsNewerByASecond)
{
    std::vector<CContentFileInfo> records = files(2);
    // The template holds bare file names, not full paths. Reading it has to place them in the
    // content folder, or the check below would find no files.
    for (CContentFileInfo& record : records)
        record.path = record.path.get_item(CPath::item_name);
    records.push_back({"gone.qms", "General", records[0].time});
    const CPath shippedFile = shipped / name;
    ASSERT_TRUE(ContentCacheFile::WriteTemplate(shippedFile, records));

    // With no cache file yet, it is made from the template, less the files that are not there.
    EXPECT_TRUE(cache().ReadCacheFile([](const CContentFileInfo&) { return true; }));
    EXPECT_THAT(read(), testing::Optional(ElementsAre("f0.qms", "f1.qms")));

    // An empty cache file is invalid, so from here on a successful read can only mean that the
    // template was taken.
    cache().WriteCacheFile({});
    const FileTime cached = *GetFileTime(cacheFile());
    const struct {
        milliseconds newer;
        bool taken;
    } cases[] = {{milliseconds(500), false}, {milliseconds(1000), true}, {milliseconds(-2000), false}};
    for (const auto& [newer, taken] : cases) {
        // Emptied again for each case, since taking the template leaves a valid cache file behind.
        // The times are set after this because writing changes them.
        cache().WriteCacheFile({});
        ASSERT_TRUE(SetFileTime(cacheFile(), cached) && SetFileTime(shippedFile, cached + newer));
        const bool valid = cache().ReadCacheFile([](const CContentFileInfo&) { return true; });
        EXPECT_EQ(valid, taken) << newer.count();
    }
}

// If both times have fractions, they must agree. If either is a whole second, as after a copy that
// drops fractions, only the seconds are compared: 0.999 matches a recorded 0, but 1.000 does not.
TEST(ContentFile, IsCurrentToTheMicrosecondOrToTheSecondOfACopy)
{
    const FileTime second{std::chrono::seconds(1'700'000'000)};
    const struct {
        FileTime file, recorded;
        bool current;
    } cases[] = {
        {second + milliseconds(250), second + milliseconds(250), true},
        {second + milliseconds(350), second + milliseconds(250), false},
        {second, second + milliseconds(250), true},
        {second + milliseconds(999), second, true},
        {second + milliseconds(1000), second, false},
    };
    for (const auto& [file, recorded, current] : cases)
        EXPECT_EQ(CContentFileInfo::IsCurrent(file, recorded), current);
}

TEST(ContentFolder, ChangesByWholeSecondsOrByName)
{
    const TemporaryFolder folder, other;
    // An hour back, so that the folder doesn't count as only just changed. The time keeps the
    // clock's fraction, so adding 900 ms usually crosses into the next second and must still count
    // as unchanged.
    const FileTime then = std::chrono::system_clock::now() - std::chrono::hours(1);
    ASSERT_TRUE(SetFileTime(folder.path(), then));
    const CContentDirInfo remembered = CContentDirInfo::remember(folder.path());
    const struct {
        milliseconds moved;
        bool changed;
    } cases[] = {{milliseconds(0), false},
                 {milliseconds(900), false},
                 {milliseconds(1000), true},
                 {milliseconds(-1000), true}};
    for (const auto& [moved, changed] : cases) {
        ASSERT_TRUE(SetFileTime(folder.path(), then + moved));
        EXPECT_EQ(remembered.FolderHasChanged(folder.path()), changed) << moved.count();
    }
    ASSERT_TRUE(SetFileTime(folder.path(), then));
    EXPECT_TRUE(remembered.FolderHasChanged(other.path()));

    // A folder that has only just changed may change again within its second.
    folder.write("new.qms", "x");
    EXPECT_TRUE(CContentDirInfo::remember(folder.path()).FolderHasChanged(folder.path()));
}

} // namespace
