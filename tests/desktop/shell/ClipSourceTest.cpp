/*
 * Writes clipboard sources into a QMimeData and reads them back, checking that each kind is found
 * only under its own getter and that damaged data or a source without a library gives nothing.
 */
#include "desktop/shell/clipboard/ClipSource.h"

using namespace Controller;

TEST(ClipSource, ReadsBackAGroupButNoDamagedOne)
{
    const ClipSource::Group group{OVServices::DatabaseKey{42}, "", "group"};
    QMimeData data;
    ClipSource::Put(data, group);
    EXPECT_EQ(ClipSource::GetGroup(data), group);
    EXPECT_FALSE(ClipSource::GetGroupSet(data) || ClipSource::GetRecordListSource(data));

    const QByteArray whole = data.data(ClipSource::kGroupType);
    // One copy lacks its last byte, one stops after 11 bytes, and one keeps the first 8 bytes but
    // continues with sixteen 0xFF bytes. Each must be turned down rather than read as a partial
    // group.
    for (const QByteArray& damaged :
         {whole.chopped(1), whole.left(11), whole.left(8) + QByteArray(16, '\xFF')}) {
        data.setData(ClipSource::kGroupType, damaged);
        EXPECT_FALSE(ClipSource::GetGroup(data));
    }
}

TEST(ClipSource, ReadsBackAGroupSetAndARecordListSourceButNoneOfNoLibrary)
{
    using OVServices::DatabaseKey;
    QMimeData data;
    ClipSource::Put(data, ClipSource::GroupSet{DatabaseKey{7}, ""});
    // Both sources share one data object, so adding the second must leave the first readable.
    ClipSource::PutRecordListSource(data, DatabaseKey{9});
    EXPECT_EQ(ClipSource::GetGroupSet(data), (ClipSource::GroupSet{DatabaseKey{7}, ""}));
    EXPECT_EQ(ClipSource::GetRecordListSource(data), DatabaseKey{9});
    EXPECT_FALSE(ClipSource::GetGroup(data));

    // The same object still holds the entries for keys 7 and 9, so these calls must also displace
    // them: a stale entry would still be read back.
    ClipSource::Put(data, ClipSource::GroupSet{DatabaseKey::None, "set"});
    ClipSource::PutRecordListSource(data, DatabaseKey::None);
    EXPECT_FALSE(ClipSource::GetGroupSet(data) || ClipSource::GetRecordListSource(data));
}
