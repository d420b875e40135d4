/*
 * Tests SortSpec, an ordered list of sort keys with an optional locale. It goes to XML and back,
 * takes in foreign XML under limits, and changes as a user picks a primary field.
 */
#include "foundation/search/SortSpec.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using Keys = std::vector<SortSpec::SortItem>;

TEST(SortSpec, ComesBackFromXmlWithOrWithoutALocale)
{
    SortSpec sort, read;
    sort.AppendField(Field::Author);
    sort.AppendField(Field::Year, false);
    EXPECT_TRUE(read.SetXML(sort.GetXML()));
    EXPECT_EQ(read, sort);

    sort.setLocale(L"en_US");
    EXPECT_EQ(sort.GetXML(), R"(<recordlist_sort><locale id="en_US"/><key id="4" ascending="true"/>)"
                             R"(<key id="41" ascending="false"/></recordlist_sort>)");
    EXPECT_TRUE(read.SetXML(sort.GetXML()));
    EXPECT_EQ(read, sort);
}

TEST(SortSpec, TakesOnlyWhatIsSoundFromXml)
{
    // With room for two keys, the repeated 3 is passed over and 5 no longer fits. Only the
    // lowercase "false" means descending, so 'FALSE' leaves Title ascending.
    SortSpec sort(2);
    EXPECT_TRUE(sort.SetXML("<recordlist_sort><key id='3' ascending='FALSE'/><key id='3' ascending='false'/>"
                            "<key id='4'/><key id='5'/></recordlist_sort>"));
    EXPECT_EQ(sort.keys(), (Keys{{Field::Title}, {Field::Author}}));

    const TemporaryFolder folder;
    // Unclosed XML, a second locale and an external entity are each refused. A refusal also
    // empties the keys that were there before.
    for (const std::string& xml : std::vector<std::string>{
             "<recordlist_sort><key id='3'/>",
             "<recordlist_sort><locale/><locale/><key id='3'/></recordlist_sort>",
             "<!DOCTYPE r [<!ENTITY e SYSTEM '" + folder.write("key", "<key id='3'/>").utf8() +
                 "'>]><recordlist_sort>&e;</recordlist_sort>"}) {
        EXPECT_FALSE(sort.SetXML(xml)) << xml;
        EXPECT_TRUE(sort.keys().empty());
    }
}

TEST(SortSpec, ASecondClickTurnsEveryKeyRound)
{
    SortSpec sort;
    // A new primary field brings its own followers, all ascending; choosing it again reverses each
    // of them. RecordNumber stands alone, with no followers.
    sort.ResetPrimaryField(Field::Year);
    EXPECT_EQ(sort.keys(), (Keys{{Field::Year}, {Field::Author}, {Field::RecordNumber}}));
    sort.ResetPrimaryField(Field::Year);
    EXPECT_EQ(sort.keys(),
              (Keys{{Field::Year, false}, {Field::Author, false}, {Field::RecordNumber, false}}));
    sort.ResetPrimaryField(Field::RecordNumber);
    EXPECT_EQ(sort.keys(), (Keys{{Field::RecordNumber}}));
}
