/*
 * Checks how records pass between QMRecord values and a library. A stored record must come back
 * with its styles, storing again must replace the fields but keep the record's identity, and a
 * failure must throw a StatusError and leave the caller's record as it was. The last test covers
 * how the first author's surname is found.
 */
#include "gateway/RecordExchange.h"

#include "foundation/failure/StatusError.h"
#include "support/engine/TestEngine.h"
#include "support/engine/TestLibrary.h"

#include <gmock/gmock.h>

TEST(RecordExchange, SavesAndLoadsStylesAndDropsFieldsThatAreGone)
{
    TestLibrary library;
    CStyledString title(L"Growth of ");
    // The emoji takes two UTF-16 units, so a styled range that is counted wrongly would show in
    // the comparison.
    title.AddStyledText(L"E. coli 😀",
                        {.face = Face::Italic, .size = 14, .characterSet = 2, .font = FontName(L"Symbol")});
    const RecordId id = library.add(
        {{Field::Title, title}, {Field::Notes, L"Gone soon"}, {Field::RecordNumber, L"99"}}, RefType::Book);

    QMRecord record = RecordOf(id);
    EXPECT_EQ(record.GetReferenceType(), RefType::Book);
    EXPECT_TRUE(record.GetField(Field::Title) == title);
    // The number given above, 99, isn't kept: the field shows the record's own number in the
    // library.
    EXPECT_EQ(record.GetField(Field::RecordNumber).text(), std::to_wstring(id.number));
    EXPECT_NE(record.GetTimestamps().added, 0);

    // Stores a record with a title alone under the same id. Notes are emptied because the new
    // record lacks them, while the date of adding and the count of records stay.
    EXPECT_EQ(StoreXML(*library, id, MakeRecord({{Field::Title, title}}), false), id);
    EXPECT_EQ(TextOf(id, Field::Notes), "");
    EXPECT_EQ(RecordOf(id).GetTimestamps().added, record.GetTimestamps().added);
    EXPECT_EQ(library->GetRecordCount(), 1);
}

TEST(RecordExchange, FailuresAreThrownAndLeaveTheValueAlone)
{
    TestLibrary library;
    const RecordId id = library.add({{Field::Title, L"Stored"}});
    QMRecord record = MakeRecord({{Field::Title, L"Mine"}});
    // The library holds a single record, so the next number belongs to none; in the line below,
    // position 1 lies past the end, as positions count from 0.
    EXPECT_THROW(LoadXML(RecordId{id.database, id.number + 1}, record), StatusError);
    EXPECT_THROW(LoadXML(*library.all(), 1, record), StatusError);
    EXPECT_EQ(record.GetField(Field::Title).text(), L"Mine");
    library.reopen(true);
    EXPECT_THROW(StoreXML(*library, id, record, false), StatusError);
}

TEST(RecordExchange, FirstAuthorIsTheFirstSurname)
{
    BindTestEngine();
    // The carriage return separates authors, and "van der" belongs to the surname. A comma at the
    // end, as in the next case, makes the whole name the surname.
    EXPECT_EQ(FirstAuthor(L"Jan van der Berg\rLi, Bo"), L"van der Berg");
    EXPECT_EQ(FirstAuthor(L"World Health Organization,"), L"World Health Organization");
    EXPECT_EQ(FirstAuthor(L""), L"");
}
