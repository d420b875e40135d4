#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "support/LaunchScript.h"
#include "support/addin/AddinTest.h"
#include "support/onlinelibrary/LoopbackOnlineLibrary.h"
#include "web/SitePrefs.h"

#include <QDir>
#include <QFile>

#include <QLineEdit>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

std::string RecordXml(int number, const std::wstring& author, const std::wstring& year,
                      const std::wstring& title)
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

TEST_F(OnlineLibraryTest, AnEndedSessionIsOpenedAgainSilentlyAndThenByTheUser)
{
    write(L"A finch.");
    citeOnline("zebra");
    online.takeRequests();

    online.expireSessions();
    run("QMWFormatBibliography");
    const std::vector<std::string> requests = online.takeRequests();
    EXPECT_EQ(std::ranges::count(requests, std::string("Sign in ") + LoopbackOnlineLibrary::kUser), 1);

    // Once the kept password is wrong, the user is asked; cancelling tells why nothing happened.
    CSitePrefs prefs;
    prefs.m_password = L"wrong";
    prefs.SavePassword();
    online.expireSessions();
    const std::wstring before = text();
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.find<QLineEdit>().text().toStdString(), LoopbackOnlineLibrary::kUser);
        dialog.press("Cancel");
    });
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"not signed in")));
    EXPECT_EQ(text(), before);
}

TEST_F(OnlineLibraryTest, AFailedCallTellsOnceAndLeavesTheDocument)
{
    write(L"A finch.");
    citeOnline("zebra");
    const std::wstring before = text();

    online.failNext("FormatBibliography");
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"The service failed")));
    EXPECT_EQ(text(), before);

    online.stop();
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not connect")));
    EXPECT_EQ(text(), before);
}

TEST_F(OnlineLibraryTest, AStalledReplyEndsTheCallWithOneMessage)
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    QFile settings(folder + "/Settings.xml");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<settings><web><receive-timeout>1</receive-timeout></web></settings>");
    settings.close();
    CSitePrefs::ReadSettings();

    write(L"A finch.");
    citeOnline("zebra");
    const std::wstring before = text();
    online.stall(3);
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"broke off")));
    EXPECT_EQ(text(), before);
}
