#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "support/LaunchScript.h"
#include "support/addin/AddinTest.h"
#include "support/onlinelibrary/LoopbackOnlineLibrary.h"
#include "web/SitePrefs.h"

#include <QLineEdit>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

std::string RecordXml(int number, const std::wstring& author, const std::wstring& year, const std::wstring& title)
{
    QMRecord record;
    record.SetField(Field::RecordNumber, std::to_wstring(number));
    record.SetField(Field::Author, author);
    record.SetField(Field::Year, year);
    record.SetField(Field::Title, title);
    std::string xml;
    AppendRecordXml(xml, record);
    return xml;
}

// The records of the desktop library of AddinTest, and one more.
std::vector<std::string> OnlineRecords()
{
    return {RecordXml(1, L"Smith, Ann", L"2000", L"Zebra finch song"),
            RecordXml(2, L"Jones, Carl", L"1999", L"The \"C:\\\" drive"),
            RecordXml(4, L"Smith, Bea", L"2001", L"Sparrows")};
}

} // namespace

class OnlineLibraryTest : public AddinTest {
protected:
    void citeOnline(const QString& query)
    {
        dialogs.answer([=](Dialog dialog) {
            dialog.search(query);
            dialog.press("Insert");
        });
        run("QMWFindCitations");
    }

    LoopbackOnlineLibrary online{OnlineRecords()};
    LaunchScript launches;
};

TEST_F(OnlineLibraryTest, CitationsAndBibliographyAreFormattedByTheServiceAsTheDesktopFormatsThem)
{
    write(L"Desktop: ");
    dialogs.answer([](Dialog dialog) {
        dialog.search("smith");
        dialog.press("Insert");
    });
    run("QMFindCitations");
    formatWith(L"Author-Date");
    const std::wstring fromDesktop = text();

    write(L"Desktop: ");
    online.takeRequests();
    citeOnline("smith 2000");
    EXPECT_THAT(online.takeRequests(), Contains("SearchLibrary +smith* +2000*"));
    formatWith(L"Author-Date");
    EXPECT_EQ(text(), fromDesktop);
    EXPECT_THAT(citations(), ElementsAre(L"(Smith 2000)"));
}
