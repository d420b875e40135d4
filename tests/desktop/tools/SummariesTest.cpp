/*
 * Tests the summaries of a reference and of a library: the lines they are made of, the window that
 * shows them, when their commands are enabled and which help page belongs to them. The first two
 * tests check plain functions and need no application; the rest launch one. Lines are compared by
 * label through valuesOf(), so their order isn't checked there, only in the text copied from the
 * window.
 */
#include "ToolsTest.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/tools/summaries/Summaries.h"
#include "foundation/search/SearchSpec.h"
#include "platform/Folders.h"
#include "sharedkit/HelpBook.h"

#include <QClipboard>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Turns the lines into a map for lookup by label. Of two lines with the same label the later would
// win, and at() throws for a label that is missing, which fails the test.
std::map<QString, QString> valuesOf(const std::vector<SummaryLine>& lines)
{
    std::map<QString, QString> values;
    for (const auto& [label, value] : lines)
        values[label] = value;
    return values;
}

} // namespace

TEST(Summaries, TimesCitedIsReadFromTheNotes)
{
    // The label must match in case, so "times cited: 7" gives nothing. The value runs to the end
    // of its line with the space in front kept, as in " 12", but where "(Web of Science)" follows,
    // just the number is taken.
    const struct {
        const wchar_t* notes;
        const wchar_t* expected;
    } cases[] = {
        {L"Times Cited: 12\rmore", L" 12"},
        {L"x Times Cited: 7 (Web of Science)", L"7"},
        {L"times cited: 7", L""},
        {L"Times Cited:", L""},
    };
    for (const auto& [notes, expected] : cases)
        EXPECT_EQ(TimesCited(notes), expected) << QString::fromWCharArray(notes).toStdString();
}

// Type 3 leads with 9 uses, then 1 and 2 tie at 5, then 7 with 2. Types 4, 5 and 6 tie at 1, but
// the list stops at five types, so only 4 gets in.
TEST(Summaries, MostUsedTypesKeepTheLowerNumberInFrontOfATie)
{
    const std::map<RefType, int> counts = {{RefType(2), 5}, {RefType(1), 5}, {RefType(3), 9}, {RefType(4), 1},
                                           {RefType(5), 1}, {RefType(6), 1}, {RefType(7), 2}};
    EXPECT_THAT(MostUsedTypes(counts),
                ElementsAre(RefType(3), RefType(1), RefType(2), RefType(7), RefType(4)));
}

class SummaryWindows : public ApplicationTest {};

TEST_F(SummaryWindows, MatchTheLibrary)
{
    ILibraryWindow& library = launchWithLibrary();
    auto& database = *library.getDatabase();
    // Title and notes are the two fields that the summary must count as used.
    const RecordId cited =
        StoreXML(database, {},
                 MakeRecord({{Field::Title, L"A"}, {Field::Notes, L"Times Cited: 4"}}, RefType::Book), false);
    StoreXML(database, {}, MakeRecord({{Field::Title, L"B"}}, RefType::Book), false);
    // Stored without a type, this one is counted as a Journal Article.
    StoreXML(database, {}, MakeRecord({{Field::Title, L"C"}, {Field::Year, L"2001"}}), false);
    auto* groups = library.providers().find<ILibraryGroups>();
    groups->postGroup(L"Mine", ListOfIds({cited}).get());
    Common::SearchSpec search;
    // The smart group searches for titles with "B". The reference titled "A" is therefore listed
    // under "Mine" alone, while the library counts both groups.
    search.terms.emplace_back(SearchOp::And, Field::Title, L"Title", SearchOp::Contains, L"B");
    groups->postSmartGroup(L"Smart", search);

    const auto record = valuesOf(RecordSummaryLines(cited));
    EXPECT_EQ(record.at("Times Cited:"), "4");
    EXPECT_EQ(record.at("Fields Used:"), "2");
    EXPECT_EQ(record.at("Groups:"), "Mine");
    EXPECT_NE(record.at("Date Added:"), "Unknown");

    const auto summary = valuesOf(LibrarySummaryLines(database));
    EXPECT_EQ(summary.at("Library:"), "Test.qmk");
    EXPECT_EQ(summary.at("References:"), "3");
    EXPECT_EQ(summary.at("Groups:"), "2");
    EXPECT_EQ(summary.at("Reference Types Used:"), "2");
    EXPECT_EQ(summary.at("Most Used Types:"), "Book, Journal Article");
    EXPECT_EQ(summary.at("References with File Attachments:"), "0");

    OnNextDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("copy")->click();
        // The key goes to whatever has the focus after the click on Copy, to show that copying
        // doesn't take Return away from closing. The accept() at the end lets the command return
        // even if the window were still open.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << "Return closes the summary";
        dialog.accept();
    });
    ASSERT_TRUE(run("tools.librarySummary", library.window()));
    EXPECT_THAT(QApplication::clipboard()->text().toStdString(), HasSubstr("References: 3\nGroups: 2\n"));

    // A thousand more references take the count from 3 to 1,003, past the point where a thousands
    // separator appears.
    std::string xml = "<xml><records>";
    for (int i = 0; i < 1000; ++i)
        xml += "<record><titles><title>More</title></titles></record>";
    CBasePtr<OVServices::IRecordList> added;
    ASSERT_EQ(database.ImportRecords(xml + "</records></xml>", nullptr, added), Status::Ok);
    EXPECT_EQ(valuesOf(LibrarySummaryLines(database)).at("References:"), "1,003")
        << "as the status line counts";
}

TEST_F(SummaryWindows, AreOfOneSelectedReferenceAndOfTheLibraryNeverOfAnOnlineSearch)
{
    ILibraryWindow& library = launchWithLibrary();
    auto& database = *library.getDatabase();
    std::vector<RecordId> ids;
    for (const wchar_t* title : {L"A", L"B"})
        ids.push_back(StoreXML(database, {}, MakeRecord({{Field::Title, title}}), false));
    library.displayRecordList(ListOfIds(ids), nullptr);
    const auto enabled = [&](const char* command) { return stateOf(command, library.window()).enabled; };
    // None, one and two selected: the summary of a reference is offered for exactly one.
    for (const auto& [selected, expected] :
         {std::pair{std::vector<RecordId>{}, false}, {{ids[0]}, true}, {ids, false}}) {
        library.selectRecords(*ListOfIds(selected));
        EXPECT_EQ(enabled("references.recordSummary"), expected) << selected.size() << " selected";
    }
    EXPECT_TRUE(enabled("tools.librarySummary"));

    // Goes back to one selected reference, which would enable both commands, so that it is the
    // online mode that turns them off.
    library.selectRecords(*ListOfIds({ids[0]}));
    ASSERT_TRUE(library.providers().find<ILibraryGroups>()->changeMode(DisplayMode::Online));
    EXPECT_FALSE(enabled("references.recordSummary"));
    EXPECT_FALSE(enabled("tools.librarySummary"));
}

TEST_F(SummaryWindows, EveryToolHasItsHelpPage)
{
    launch();
    const HelpBook book(Platform::Folders::resources() + "/Help");
    // Seven topics share one page, so renaming the page or losing a topic fails here, and the
    // message names the topic.
    for (const char* topic : {"Change Fields", "Move Fields", "Change Text", "Find Duplicates",
                              "HIDD_RECORDUPDATE", "Record Summary", "Library Summary"})
        EXPECT_EQ(book.pageFor(topic), "record-tools.md") << topic;
}
