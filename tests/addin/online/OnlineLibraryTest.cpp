#include "addin/commands/background/ScanTasks.h"
#include "addin/dialogs/records/RecordListPane.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/online/CSoapServer.h"
#include "addin/online/QMWebRecordSet.h"
#include "addin/online/QMWebServer.h"
#include "addin/prefs/QMPrefs.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "support/LaunchScript.h"
#include "support/MemoryPeak.h"
#include "support/ProgressWindow.h"
#include "support/addin/AddinTest.h"

#include "support/onlinelibrary/LoopbackOnlineLibrary.h"
#include "support/sync/TestProxy.h"
#include "support/web/HostileWeb.h"
#include "web/SitePrefs.h"

#include <QScopeGuard>

#include <QDir>
#include <QFile>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

namespace {

std::string OnlineRecord(int number, const std::wstring& author, const std::wstring& year,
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
    return {OnlineRecord(1, L"Smith, Ann", L"2000", L"Zebra finch song"),
            OnlineRecord(2, L"Jones, Carl", L"1999", L"The \"C:\\\" drive"),
            OnlineRecord(4, L"Smith, Bea", L"2001", L"Sparrows")};
}

} // namespace

// Cites through Find Citations, whichever library answers it, and reads back what the citations hold.
class OnlineCitingTest : public AddinTest {
protected:
    using AddinTest::AddinTest;

    void citeOnline(const QString& query)
    {
        dialogs.answer([=](Dialog dialog) {
            dialog.search(query);
            dialog.press("Insert");
        });
        run("QMWFindCitations");
    }

    std::vector<WT::Citation> citedRecords()
    {
        std::vector<WT::Citation> all;
        for (const WT::CitationPtr& field : model()->GetCitations())
            std::ranges::copy(field->GetData(), std::back_inserter(all));
        return all;
    }
};

class OnlineLibraryTest : public OnlineCitingTest {
protected:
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

// A style of the desktop application's, which the service doesn't offer, stays the desktop's.
TEST_F(OnlineLibraryTest, ANewDocumentTakesTheOnlineLibrarysStyleNotTheDesktops)
{
    QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Annotated");
    QMPrefs::nActiveServer = 1; // As the Preferences switch it.
    const auto desktopAgain = qScopeGuard([] { QMPrefs::nActiveServer = 0; });
    host.stop();
    host.start(host.installedAddIn());
    write(L"Online: ");
    citeOnline("smith 2000");
    EXPECT_THAT(citations(), ElementsAre(L"(Smith, 2000)"))
        << "formatted in the first of the service's, APA 6th";
    EXPECT_THAT(online.takeRequests(), Contains(HasSubstr("FormatBibliography")));
    EXPECT_EQ(QMPrefs::strDefaultOutputStyle.value(), L"Annotated") << "still the desktop's";
}

TEST_F(OnlineLibraryTest, GoToOpensTheOnlineLibrarysHomePage)
{
    write(L"Any document: ");
    run("QMWGoToQuillmark");
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("127.0.0.1")));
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

    // Once the kept password is wrong, the user is asked, and told why; so again while it stays wrong, and
    // cancelling tells why nothing happened.
    CSitePrefs prefs;
    prefs.m_password = L"wrong";
    prefs.SavePassword();
    online.expireSessions();
    const std::wstring before = text();
    const std::string refused = "did not accept this e-mail address and password";
    dialogs.answer([&](Dialog dialog) {
        EXPECT_EQ(dialog.find<QLineEdit>().text().toStdString(), LoopbackOnlineLibrary::kUser);
        EXPECT_THAT(dialog.labels(), HasSubstr(refused));
        // The refused password is selected, to be typed over.
        const QLineEdit& password = dialog.field<QLineEdit>("Password:");
        EXPECT_TRUE(QTest::qWaitFor([&] { return password.hasFocus(); }));
        EXPECT_EQ(password.selectedText(), "wrong");
        dialog.type("Password:", "still wrong");
        dialog.press("Sign In");
    });
    dialogs.answer([&](Dialog dialog) {
        EXPECT_THAT(dialog.labels(), HasSubstr(refused));
        dialog.press("Cancel");
    });
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"not signed in")));
    EXPECT_EQ(text(), before);
}

// A session that the service knows but doesn't call active asks nobody to sign in, and the call is not
// made: the document stays as it was.
TEST_F(OnlineLibraryTest, AnInactiveSessionSkipsTheCallWithoutSigningIn)
{
    write(L"A finch.");
    citeOnline("zebra");
    const std::wstring before = text();
    online.takeRequests();

    online.answerActive(false);
    run("QMWFormatBibliography");
    const std::vector<std::string> requests = online.takeRequests();
    EXPECT_THAT(requests, Contains(HasSubstr("IsSessionUserActive")));
    EXPECT_THAT(requests, Not(Contains(HasSubstr("FormatBibliography"))));
    EXPECT_THAT(requests, Not(Contains(HasSubstr("Sign in"))));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"unavailable")));
    EXPECT_EQ(text(), before);
}

// Find Citations offers no ways of inserting that the online library doesn't format. A change in the desktop
// application's libraries is no change in the online library: it doesn't ask the service again, and keeps
// what it found.
TEST_F(OnlineLibraryTest, FindCitationsKeepsToWhatTheOnlineLibraryDoes)
{
    write(L"A finch.");
    dialogs.answer([&](Dialog dialog) {
        EXPECT_ANY_THROW(dialog.press("Insert As"));
        dialog.search("smith");
        online.takeRequests();
        emit InkwAEHandler::sharedInstance().libraryDidChange();
        QCoreApplication::processEvents();
        EXPECT_THAT(online.takeRequests(), Not(Contains(HasSubstr("Search"))));
        EXPECT_THAT(dialog.labels(), HasSubstr("2 items in list"));
    });
    run("QMWFindCitations");
}

// The online library formats only the exclusions: they are offered as two boxes, with no other formatting.
TEST_F(OnlineLibraryTest, EditingACitationOffersTheTwoExclusions)
{
    write(L"A finch ");
    citeOnline("zebra");
    run("QMWFormatBibliography");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& outline = dialog.find<QTreeWidget>();
        outline.setCurrentItem(outline.topLevelItem(0)->child(0));
        EXPECT_THAT(dialog.labels(), Not(HasSubstr("Formatting:")));
        dialog.press("Exclude Author");
        dialog.press("OK");
    });
    run("QMWEditCitations");
    ASSERT_THAT(model()->GetCitations(), SizeIs(1));
    const WT::Citation cited = model()->GetCitations()[0]->GetData().at(0);
    EXPECT_TRUE(cited.ExcludeAuth);
    EXPECT_FALSE(cited.ExcludeYear);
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
    // A fault of SOAP 1.2 says why in its reason.
    online.failNext("FormatBibliography", 2);
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"The service failed at FormatBibliography")));
    EXPECT_EQ(text(), before);

    // A fault that says nothing is told by its number; a fault's text is cut to what an alert can show.
    online.failNextSaying("FormatBibliography", 0);
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"(12, 12)")));
    online.failNextSaying("FormatBibliography", 2 << 20);
    run("QMWFormatBibliography");
    const std::vector<std::wstring> told = alerts.takeTexts();
    ASSERT_THAT(told, ElementsAre(HasSubstr(L"xxxxxxxx")));
    EXPECT_LT(told.front().size(), 2100u);
    EXPECT_EQ(text(), before);

    online.stop();
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not connect")));
    EXPECT_EQ(text(), before);

    // An address of another computer over plain HTTP is refused before anything is sent, and the user is
    // told why in words.
    CSitePrefs prefs;
    prefs.setAddress(L"http://192.0.2.1/qwserver");
    run("QMWFormatBibliography");
    EXPECT_THAT(
        alerts.takeTexts(),
        ElementsAre(testing::AllOf(HasSubstr(L"(10004, 10004)"),
                                   HasSubstr(L"the server's address must begin with \u201chttps://\u201d"))));
    EXPECT_EQ(text(), before);
}

// A search whose answer holds no records that can be read fails with a message and leaves the dialog open,
// where the dialog closed without a word, as if the user had cancelled it; the next search finds.
TEST_F(OnlineLibraryTest, ASearchAnsweredWithoutItsRecordsSaysSo)
{
    write(L"A finch.");
    online.garbleNext("SearchLibrary");
    dialogs.answer([&](Dialog dialog) {
        dialog.search("zebra");
        EXPECT_TRUE(dialog.isOpen());
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"unavailable")));
        dialog.search("zebra");
        dialog.press("Insert");
    });
    run("QMWFindCitations");
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    EXPECT_THAT(model()->GetCitations(), SizeIs(1));
}

// A reply that stalls, or trickles so that no wait for it is long, ends the call at the receive time-out,
// which bounds the call as a whole too, with one message.
TEST_F(OnlineLibraryTest, AStalledOrTricklingReplyEndsTheCallWithOneMessage)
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
    const std::function<void()> spoils[] = {[&] { online.stall(3); }, [&] { online.trickle(200); }};
    for (const auto& spoil : spoils) {
        spoil();
        run("QMWFormatBibliography");
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"broke off")));
        EXPECT_EQ(text(), before);
    }

    // A time-out of none bounds neither a wait nor a call: an honest answer goes through.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("<settings><web><receive-timeout>0</receive-timeout></web></settings>");
    settings.close();
    CSitePrefs::ReadSettings();
    CSoapServer::Terminate();
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    QFile::remove(settings.fileName());
    CSitePrefs::ReadSettings();
}

// A description may send the service's calls to a server that answers as a hostile one would: each command
// fails with one message in words, and the document stays as it was. The receive time-out, which bounds a
// call as a whole, is a second where only it ends the call; elsewhere it is long enough for reading the 64 MB
// of a reply on a busy machine, so that the message is the one of what the server sent.
TEST_F(OnlineLibraryTest, CallsThatADescriptionSendsToAHostileServerFailWithOneMessage)
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    QFile settings(folder + "/Settings.xml");
    const auto receiveTimeout = [&](int seconds) {
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(QString("<settings><web><receive-timeout>%1</receive-timeout></web></settings>")
                           .arg(seconds)
                           .toUtf8());
        settings.close();
        CSitePrefs::ReadSettings();
        CSoapServer::Terminate(); // The next call's connection takes it.
    };
    constexpr int kLong = 120;
    receiveTimeout(kLong);
    const auto restore = qScopeGuard([&] {
        QFile::remove(settings.fileName());
        CSitePrefs::ReadSettings();
    });

    write(L"A finch.");
    citeOnline("zebra");
    const std::wstring before = text();
    const struct {
        const char* endpoint;
        const wchar_t* words;
        int timeout = kLong;
    } cases[] = {
        // A reply that isn't the service's is refused at its first element, however long it is.
        {"/values?count=8&bytes=62914560", L"not the XML"},
        {"/values?fault=1&count=8&bytes=62914560", L"larger than Quillmark accepts"},
        {"/values?fault=1&gzip=1&count=80&bytes=6291456", L"larger than Quillmark accepts"},
        // A compressed fault is told only once its stream has ended: one that the server left unended, as it
        // closed or stopped sending, may have been cut anywhere.
        {"/values?fault=1&gzip=1&count=1&bytes=10", L"The values follow."},
        {"/values?fault=1&gzip=1&unfinished=1&count=1&bytes=10", L"broke off"},
        {"/values?fault=1&gzip=1&unfinished=1&held=1&count=1&bytes=10", L"broke off", 1},
        {"/nested?depth=100", L"not the XML"},
        {"/file?bytes=100000&cut=5000", L"not the XML"},
        {"/file?bytes=100000&length=0", L"not the XML"},
        {"/chunked", L"not the XML"},
        {"/attachment?bytes=100000000", L"larger than Quillmark accepts"},
        {"/trickle?xml=1&every=200", L"broke off", 1},
        {"/page?kind=unclosed&bytes=100000", L"not the XML"},
    };
    CSitePrefs prefs;
    const MemoryPeak peak;
    for (const auto& each : cases) {
        receiveTimeout(each.timeout);
        HostileWeb hostile(HostileWeb::Endpoint{each.endpoint});
        prefs.setAddress(Common::UTF8ToWide(hostile.address("")));
        for (const char* command : {"QMWFormatBibliography", "QMWFindCitations"}) {
            if (std::string_view(command) == "QMWFindCitations")
                dialogs.answer([](Dialog dialog) { dialog.search("zebra"); });
            run(command);
            EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(each.words)))
                << each.endpoint << " " << command;
            EXPECT_EQ(text(), before);
        }
    }
    // Replies of 480 MB and more are held to the 64 MB of a reply.
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), 300u << 20);

    // A description cut off, its endpoint whole or not, sends no call anywhere (whole, it is 323 bytes on
    // the five digits of a free port).
    for (const long long cut : {100ll, 278ll, 322ll}) {
        HostileWeb hostile(HostileWeb::Endpoint{"/page", cut});
        prefs.setAddress(Common::UTF8ToWide(hostile.address("")));
        run("QMWFormatBibliography");
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"unavailable"))) << cut;
        EXPECT_THAT(hostile.takeRequests(), ElementsAre(HasSubstr("GET /wsdl"))) << cut;
    }
}

// A sign-in page of the service's naming that never ends, or is far too long, fails the sign-in with one
// message; one that signs nobody in is the user's to answer.
TEST_F(OnlineLibraryTest, ASignInPageThatIsTooLongOrSignsNobodyInFailsTheCommand)
{
    write(L"A finch.");
    citeOnline("zebra");
    const std::wstring before = text();
    HostileWeb hostile;
    const MemoryPeak peak;
    for (const char* path : {"/values", "/chunked"}) {
        online.signInAt(hostile.address(path));
        online.expireSessions();
        run("QMWFormatBibliography");
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"larger than Quillmark accepts"))) << path;
        EXPECT_EQ(text(), before);
    }
    // 480 MB and a page without end are held to the 64 MB of a reply.
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), 300u << 20);

    online.signInAt(hostile.address("/page"));
    online.expireSessions();
    dialogs.answer([](Dialog dialog) { dialog.press("Cancel"); });
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"not signed in")));
    EXPECT_EQ(text(), before);
}

// The meter tells what the service is asked, and its Cancel ends the command at once, telling nothing; the
// call given up doesn't hold back the next one.
TEST_F(OnlineLibraryTest, ACallShowsWhatItAsksOnTheMeterWhoseCancelEndsTheCommand)
{
    write(L"A finch.");
    citeOnline("zebra");
    const std::wstring before = text();

    online.stall(10);
    EXPECT_TRUE(runAndCancel("QMWFormatBibliography", "Formatting the citations and the bibliography…"));
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    EXPECT_EQ(text(), before);

    // A fault that says nothing is told by its number; a fault's text is cut to what an alert can show.
    online.failNextSaying("FormatBibliography", 0);
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"(12, 12)")));
    online.failNextSaying("FormatBibliography", 2 << 20);
    run("QMWFormatBibliography");
    const std::vector<std::wstring> told = alerts.takeTexts();
    ASSERT_THAT(told, ElementsAre(HasSubstr(L"xxxxxxxx")));
    EXPECT_LT(told.front().size(), 2100u);
    EXPECT_EQ(text(), before);

    online.stop();
    run("QMWFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not connect")));
}

TEST(QMWebRecordSetTest, RecordsSortByNumberOrWordAndTheDocumentsCopiesOfFoundOnesGo)
{
    // With the keys of its library.
    const auto keyed = [](std::string xml, const char* app, const char* library) {
        xml.insert(xml.find("<rec-number>"), std::string("<foreign-keys><key app=\"") + app + "\" db-id=\"" +
                                                 library + "\">7</key></foreign-keys>");
        return xml;
    };
    QMWebRecordSet set;
    set.AppendRecord(keyed(OnlineRecord(7, L"Jones, C.", L"2010", L"The cell"), "QMWeb", "online"),
                     QMWebDatabaseID::Online);
    set.AppendRecord(OnlineRecord(8, L"Smith, A.", L"999", L"Apes"), QMWebDatabaseID::Online);
    set.AppendRecord(OnlineRecord(9, L"Brown, E.", L"2001", L"Birds"), QMWebDatabaseID::Online);
    set.Sort(QMWebRecordSet::Year, true);
    EXPECT_EQ(set.GetRow(0).Column2, L"999");
    EXPECT_EQ(set.GetRow(2).Column2, L"2010");
    set.Sort(QMWebRecordSet::Title, true);
    EXPECT_EQ(set.GetRow(0).Column3, L"Apes");
    EXPECT_EQ(set.GetRow(2).Column3, L"The cell"); // As "cell".
    EXPECT_EQ(set.Find(QMWebRecordSet::Title, L"c"), 2);

    // The document's copy of a found record goes; one with the same number from another library stays.
    set.AppendRecord(keyed(OnlineRecord(7, L"Jones, C.", L"2010", L"The cell"), "QMWeb", "online"),
                     QMWebDatabaseID::Embedded);
    set.AppendRecord(keyed(OnlineRecord(7, L"Other, O.", L"2000", L"Elsewhere"), "QM", "desktop"),
                     QMWebDatabaseID::Embedded);
    set.EliminateDuplicates();
    ASSERT_EQ(set.GetCount(), 4);
    EXPECT_EQ(set.GetRecord(0).database, QMWebDatabaseID::Online);
    EXPECT_EQ(set.GetRecord(1).author, L"Other");
}

TEST(QMWebQueryTest, TermsAreRequiredAndWordsAreBeginnings)
{
    EXPECT_EQ(MakeQMWebQuery(L"smith 2001", true), "+smith* +2001*");
    EXPECT_EQ(MakeQMWebQuery(L"smith 2001", false), "+smith +2001");
    EXPECT_EQ(MakeQMWebQuery(L"\"cell cycle\" #12 smith", true), "+\"cell cycle\" +smith*");
    EXPECT_EQ(MakeQMWebQuery(L"#12", true), "");
    EXPECT_EQ(FilterXMLFormatting(std::string("<a>&#xA;  <b>x&#xA;y</b>&#xA;</a>")), "<a><b>x&#xA;y</b></a>");
}

TEST(QMWebRecordSetTest, OnlyTheLineBreaksAndIndentsBetweenTagsGo)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<a>&#xA;  <b>x&#xA;y</b>&#xA;</a>", "<a><b>x&#xA;y</b></a>"},
        {"<a>&#xA;&#xA;<b/></a>", "<a>&#xA;&#xA;<b/></a>"}, // the second follows text, not a tag
        {"<a>&#xA;  x</a>&#xA;", "<a>&#xA;  x</a>&#xA;"},
        {"<a>&#xA;   ", "<a>&#xA;   "},
        {">&#xA;<>&#xA; <", "><><"},
        {"<a>&#xa;<b/></a>", "<a>&#xa;<b/></a>"},
        {"", ""},
    };
    for (const auto& [text, filtered] : cases) {
        EXPECT_EQ(FilterXMLFormatting(std::string(text)), filtered) << text;
        EXPECT_EQ(FilterXMLFormatting(Common::UTF8ToWide(text)), Common::UTF8ToWide(filtered)) << text;
    }
}

// A reply pretty-printed throughout, as a record of a great many keywords comes: each element on a line of
// its own, indented.
class OnlineRecordPrettyPrinted : public OnlineCitingTest {
protected:
    static constexpr int kKeywords = 200000;

    static std::string PrettyPrinted()
    {
        QMRecord record;
        record.SetField(Field::RecordNumber, L"9");
        record.SetField(Field::Author, L"Wren, Ida");
        record.SetField(Field::Year, L"2004");
        record.SetField(Field::Title, L"Wrens of the hedge");
        std::wstring keywords;
        for (int keyword = 0; keyword < kKeywords; ++keyword)
            keywords += (keyword ? L"\n" : L"") + std::to_wstring(keyword);
        record.SetField(Field::Keywords, keywords);
        std::string xml;
        AppendRecordXml(xml, record);
        std::string pretty;
        for (std::size_t at = 0; at < xml.size(); ++at) {
            pretty += xml[at];
            if (xml[at] == '>' && at + 1 < xml.size() && xml[at + 1] == '<')
                pretty += "&#xA;    ";
        }
        return pretty;
    }

    LoopbackOnlineLibrary online{{PrettyPrinted()}};
};

TEST_F(OnlineRecordPrettyPrinted, IsCitedWholeWithoutItsLayout)
{
    write(L"A wren.");
    citeOnline("wrens");
    const std::vector<WT::Citation> cited = citedRecords();
    ASSERT_THAT(cited, SizeIs(1));
    const std::wstring& xml = cited[0].RecordXML;
    EXPECT_EQ(xml.find(L"&#xA;"), std::wstring::npos);
    std::size_t keywords = 0;
    for (std::size_t at = xml.find(L"<keyword>"); at != std::wstring::npos;
         at = xml.find(L"<keyword>", at + 1))
        ++keywords;
    EXPECT_EQ(keywords, kKeywords);
    EXPECT_THAT(xml, HasSubstr(L"<keyword>" + std::to_wstring(kKeywords - 1) + L"</keyword></keywords>"));
    QMRecord record;
    ASSERT_TRUE(LoadXML(Common::ToUTF8(xml), record));
    EXPECT_EQ(record.GetField(Field::Title).text(), L"Wrens of the hedge");
}

TEST_F(OnlineLibraryTest, ThePreferencesChooseTheOnlineLibraryAndItsAccountAndTheRibbonFollows)
{
    write(L"A finch.");
    dialogs.answer([&](Dialog dialog) {
        dialog.press("Quillmark online");
        dialog.type("Server address:", QString::fromStdString(online.address()));
        dialog.type("E-mail address:", "someone@example.invalid");
        dialog.type("Password:", "secret");
        dialog.press("OK");
    });
    run("QMPreferences");
    EXPECT_EQ(QMPrefs::nActiveServer.value(), 1);
    CSitePrefs prefs;
    EXPECT_EQ(prefs.address(), Common::UTF8ToWide(online.address()));
    EXPECT_EQ(CSitePrefs::EmailAddress(), L"someone@example.invalid");
    ASSERT_EQ(prefs.LoadPassword(), 0);
    EXPECT_EQ(prefs.m_password, L"secret");
    EXPECT_TRUE(control("QMW.Tab").isVisible());
    EXPECT_FALSE(control("QM.Tab").isVisible());
    EXPECT_EQ(control("QMW.ExportEmbeddedLibrary").label(), "Export Embedded Library");

    // The online library's preferences leave out what concerns only the desktop application. The version is
    // the one that the installed suite reports.
    QFile suiteVersion(Platform::Folders::resources() + "/Customizer/Version.txt");
    ASSERT_TRUE(suiteVersion.open(QIODevice::ReadOnly));
    const std::string version = suiteVersion.readAll().trimmed().toStdString();
    dialogs.answer([&version](Dialog dialog) {
        EXPECT_THAT(dialog.labels(), HasSubstr("Version " + version + ", citing from Quillmark"));
        EXPECT_THAT(dialog.labels(), Not(HasSubstr("citing from Quillmark online")));
        // Its keys can be changed, of the commands that it has.
        const auto& tabs = dialog.find<QTabWidget>();
        ASSERT_EQ(tabs.tabText(1), "Keyboard");
        EXPECT_TRUE(tabs.isTabVisible(1));
        std::vector<std::string> commands;
        for (const QListWidgetItem* item :
             tabs.widget(1)->findChild<QListWidget*>()->findItems("*", Qt::MatchWildcard))
            commands.push_back(item->text().toStdString());
        EXPECT_THAT(commands, Contains("Insert Note"));
        EXPECT_THAT(commands, Contains("Export Embedded Library")) << "as the ribbon names it";
        EXPECT_THAT(commands, Not(Contains("Insert Selected Citation(s)")));
        EXPECT_THAT(commands, Not(Contains("Find Figure(s)")));
        // The pages that it leaves out don't make its tabs taller than those that show need.
        int tallest = 0;
        for (int tab = 0; tab < tabs.count(); ++tab)
            if (tabs.isTabVisible(tab))
                tallest = std::max(tallest, tabs.widget(tab)->sizeHint().height());
        EXPECT_LT(tabs.currentWidget()->height(), tallest + tabs.fontMetrics().height());
        dialog.press("Quillmark R7, on this computer");
        dialog.press("OK");
    });
    run("QMWPreferences");
    EXPECT_EQ(QMPrefs::nActiveServer.value(), 0);
    EXPECT_TRUE(control("QM.Tab").isVisible());
}

class SharedGroupsTest : public AddinTest {
protected:
    LoopbackOnlineLibrary online{{}, {OnlineRecord(9, L"Lee, Kim", L"2005", L"Shared swallows")}};
};

TEST_F(SharedGroupsTest, FindCitationsSearchesTheSharedGroupsOfTheOnlineAccountBesideTheLibrary)
{
    write(L"A swallow.");
    dialogs.answer([](Dialog dialog) {
        dialog.find<QComboBox>().setCurrentIndex(1);
        dialog.search("swallows");
        dialog.press("Insert");
    });
    run("QMFindCitations");
    EXPECT_THAT(online.takeRequests(), Contains("SearchLibrary +swallows* shared"));
    ASSERT_THAT(model()->GetCitations(), SizeIs(1));
    EXPECT_TRUE(model()->GetCitations()[0]->GetData().at(0).SharedGroups);

    // The choice is kept, and the library is one choice away.
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.find<QComboBox>().currentIndex(), 1);
        dialog.find<QComboBox>().setCurrentIndex(0);
        dialog.search("smith");
        dialog.press("Insert");
    });
    run("QMFindCitations");
    EXPECT_FALSE(model()->GetCitations().back()->GetData().back().SharedGroups);
}

// The citations say where the references shown were found, whatever the search type has been switched to
// since: with the field empty, no search runs, and a search that finds nothing leaves the result shown.
TEST_F(SharedGroupsTest, ACitationSaysWhereTheReferencesShownWereFound)
{
    write(L"A swallow.");
    dialogs.answer([](Dialog dialog) {
        dialog.find<QComboBox>().setCurrentIndex(1);
        dialog.search("swallows");
        dialog.find<RecordListPane>().searchField()->clear();
        dialog.find<QComboBox>().setCurrentIndex(0);
        dialog.search("nothing such");
        EXPECT_THAT(dialog.labels(), HasSubstr("1 item in list"));
        dialog.press("Insert");
    });
    run("QMFindCitations");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"No matching references were found."));
    ASSERT_THAT(model()->GetCitations(), SizeIs(1));
    EXPECT_TRUE(model()->GetCitations()[0]->GetData().at(0).SharedGroups);
}

TEST_F(OnlineLibraryTest, TheDocumentsRecordsGoToTheOnlineLibraryAndARefusalIsTold)
{
    write(L"A finch.");
    citeOnline("zebra");
    online.takeRequests();
    // The service holds the record cited from it already, and takes none: that is no refusal.
    run("QMWExportEmbeddedLibrary");
    EXPECT_THAT(online.takeRequests(), Contains("ExportEmbeddedLibrary"));
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"1 reference of the document was exported to your Quillmark online library."));

    online.failNext("ExportEmbeddedLibrary");
    run("QMWExportEmbeddedLibrary");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"The service failed")));
}

TEST_F(OnlineLibraryTest, AProxyThatAsksForCredentialsIsAnsweredInTheAddinsDialog)
{
    TestProxy proxy("proxy user", "proxy password");
    proxy.useAsSystemProxy();
    write(L"A finch.");
    dialogs.answer([](Dialog dialog) {
        dialog.search("zebra");
        dialog.press("Insert");
    });
    dialogs.answer([&](Dialog dialog) {
        EXPECT_THAT(dialog.labels(),
                    HasSubstr("Connect to 127.0.0.1:" + std::to_string(proxy.port()) + " as proxy"));
        EXPECT_FALSE(dialog.find<QCheckBox>().isChecked());
        dialog.type("User name:", "proxy user");
        dialog.type("Password:", "proxy password");
        dialog.find<QCheckBox>().setChecked(true);
        dialog.press("Connect");
    });
    run("QMWFindCitations");
    qunsetenv("http_proxy");
    EXPECT_EQ(proxy.refused, 1);
    EXPECT_THAT(citations(), ElementsAre(L"(Smith 2000)"));
    // Kept as the user asked.
    CProxyPrefs kept;
    kept.setAddress(L"127.0.0.1");
    ASSERT_EQ(kept.LoadPassword(), 0);
    EXPECT_EQ(kept.user(), L"proxy user");
}

TEST_F(OnlineLibraryTest, TheCitationsKeepWhatSaysWhichRecordTheyCiteAndANoteItsText)
{
    write(L"A finch.");
    citeOnline("zebra");
    dialogs.answer([](Dialog dialog) {
        dialog.find<QLineEdit>().setText("Unpublished.");
        dialog.press("OK");
    });
    run("QMWInsertNote");
    run("QMWFormatBibliography");
    const std::vector<WT::Citation> cited = citedRecords();
    ASSERT_THAT(cited, SizeIs(2));
    EXPECT_EQ(cited[0].Author, L"Smith");
    EXPECT_EQ(cited[0].Year, L"2000");
    EXPECT_EQ(cited[1].Note, L"Unpublished.");
    EXPECT_THAT(text(), HasSubstr(L"Unpublished."));
}

TEST_F(OnlineLibraryTest, FindCitationsShowsTheLastSearchAgainWithoutAskingTheService)
{
    write(L"A finch.");
    citeOnline("zebra");
    online.takeRequests();
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.find<QLineEdit>().text(), "zebra");
        EXPECT_THAT(dialog.labels(), HasSubstr("1 item in list"));
        dialog.press("Cancel");
    });
    run("QMWFindCitations");
    EXPECT_THAT(online.takeRequests(), testing::Not(Contains(testing::StartsWith("SearchLibrary"))));
}

// Live formatting stays on, but nothing is sent to the service until the user formats.
TEST_F(OnlineLibraryTest, LiveFormattingScansNothingWhileTheOnlineLibraryIsCitedFrom)
{
    write(L"Birds {Smith, 2000 #1}.");
    model()->settings().SetInkwDocument();
    const auto desktopAgain = qScopeGuard([] { QMPrefs::nActiveServer = 0; });
    QMPrefs::nActiveServer = 1;
    ASSERT_TRUE(model()->settings().LiveFormattingEnabled());
    // Nor do the timers that would run them.
    EXPECT_FALSE(model()->NeedsBackgroundTask());
    EXPECT_FALSE(QuickScan(model()));
    EXPECT_FALSE(FullScan(model()));
    EXPECT_THAT(text(), HasSubstr(L"{Smith, 2000 #1}"));
    EXPECT_THAT(online.takeRequests(), IsEmpty());

    QMPrefs::nActiveServer = 0;
    EXPECT_TRUE(model()->NeedsBackgroundTask());
    ASSERT_TRUE(FullScan(model()));
    formatWith(L"Author-Date");
    model()->GetCitations().at(0)->Delete();
    QMPrefs::nActiveServer = 1;
    EXPECT_FALSE(ScanChanges(model()));
    QMPrefs::nActiveServer = 0;
    EXPECT_TRUE(ScanChanges(model()));
}

TEST_F(OnlineLibraryTest, TheBibliographySettingsSwitchLiveFormattingAtOnceAndMakeNoLinks)
{
    write(L"A finch.");
    model()->settings().SetInkwDocument();
    const auto turnOff = [](Dialog dialog) {
        EXPECT_FALSE(dialog.find<QCheckBox>().isVisibleTo(&dialog.find<QTabWidget>()));
        EXPECT_THAT(dialog.labels(), HasSubstr("Live formatting is currently on."));
        dialog.press("Turn Off");
        EXPECT_THAT(dialog.labels(), HasSubstr("Live formatting is currently off."));
    };
    // The switch holds after Cancel.
    dialogs.answer(turnOff);
    run("QMWFormatBibliographyDlg");
    EXPECT_FALSE(model()->settings().LiveFormattingEnabled());

    dialogs.answer([](Dialog dialog) {
        dialog.press("Turn On");
        dialog.press("OK");
    });
    run("QMWFormatBibliographyDlg");
    EXPECT_TRUE(model()->settings().LiveFormattingEnabled());

    // The desktop application's ribbon has the switch; its settings have none.
    dialogs.answer([](Dialog dialog) { EXPECT_THAT(dialog.labels(), Not(HasSubstr("Live formatting"))); });
    run("QMFormatBibliographyDlg");
}

// Updated, a new document has live formatting as the preference gives it, and the ribbon and the settings
// say the same.
TEST_F(OnlineLibraryTest, TheRibbonAndTheSettingsAgreeOnANewDocumentsLiveFormatting)
{
    const auto enabledAgain = qScopeGuard([] { QMPrefs::bEnableLiveFormatting = true; });
    for (const bool preference : {true, false}) {
        QMPrefs::bEnableLiveFormatting = preference;
        write(L"Birds {Smith, 2000 #1} sing.");
        run("QMFormatBibliography");
        ASSERT_EQ(citations(), std::vector<std::wstring>{L"(Smith 2000)"});
        EXPECT_EQ(control("QM.LiveFormattingDropDown").label(),
                  preference ? "Live Form&atting is On" : "Live Form&atting is Off");
        dialogs.answer([&](Dialog dialog) {
            EXPECT_THAT(dialog.labels(), HasSubstr(preference ? "Live formatting is currently on."
                                                              : "Live formatting is currently off."));
            dialog.press("Cancel");
        });
        run("QMWFormatBibliographyDlg");
        EXPECT_EQ(model()->settings().LiveFormattingEnabled(), preference);
    }
}

// Word 2011 shows the online library's toolbar, whose box of styles formats the paper in the one chosen.
class OnlineLibraryIn2011 : public AddinTest {
protected:
    OnlineLibraryIn2011() : AddinTest(14)
    {
        QMPrefs::nActiveServer = 1;
        host.stop();
        host.start(host.installedAddIn());
    }
    ~OnlineLibraryIn2011() override { QMPrefs::nActiveServer = 0; }

    LoopbackOnlineLibrary online{OnlineRecords()};
};

TEST_F(OnlineLibraryIn2011, TheToolbarsStyleListFormatsTheDocumentInTheStyleChosen)
{
    write(L"A finch {Smith, 2000 #1}.");
    run("QMWFormatBibliography");
    const Office::CommandBarControlPtr box =
        word.processor().CommandBars()->FindControl(L"Quillmark.Toolbar.OutputStyles");
    ASSERT_TRUE(box);
    // The service's own list, not the favourites that stand in for it.
    std::vector<std::wstring> listed;
    int numbered = 0;
    for (int index = 1; index <= box->ListCount(); ++index) {
        listed.push_back((box->SetListIndex(index), box->Text()));
        numbered = listed.back() == L"Numbered" ? index : numbered;
    }
    EXPECT_THAT(listed,
                ElementsAre(L"Select Another Style…", L"APA 6th", L"Author-Date", L"Numbered", L"Vancouver"));
    ASSERT_GT(numbered, 1);
    box->SetListIndex(numbered);
    online.expireSessions();
    run("QMWChangeOutputStyle");
    EXPECT_THAT(citations(), ElementsAre(L"[1]"));
    EXPECT_EQ(box->Text(), L"Numbered");
}

// "{Li, #5}" and "{, 2018 #6}", as the library copies works without a date or an author.
class OnlineWorksWithoutAuthorOrDate : public AddinTest {
protected:
    LoopbackOnlineLibrary online{
        {OnlineRecord(5, L"Li, Bo", L"", L"Mice"), OnlineRecord(6, L"", L"2018", L"Open data in lakes")}};
};

TEST_F(OnlineWorksWithoutAuthorOrDate, AreCitedByTheirTitleOrTheTextForNoDate)
{
    write(L"Mice {Li, #5} and lakes {, 2018 #6}.");
    run("QMWFormatBibliography");
    formatWith(L"APA 6th");
    EXPECT_THAT(citations(), ElementsAre(L"(Li, n.d.)", L"(“Open Data in Lakes,” 2018)"));
}

// A server's entities may stand for any character.
class OnlineRecordsWithControls : public OnlineCitingTest {
protected:
    static std::string Controlled()
    {
        std::string xml = OnlineRecord(8, L"Gray, Ann", L"2003", L"Gulls of the coast");
        const auto replace = [&xml](std::string_view what, std::string_view with) {
            xml.replace(xml.find(what), what.size(), with);
        };
        replace("Gray", "Gr&#x9B;ay");
        replace("Gulls of the coast", "Gulls&#127; of the&#9;&#x85;coast&#10;and shore");
        return xml;
    }

    LoopbackOnlineLibrary online{{Controlled()}};
};

TEST_F(OnlineRecordsWithControls, LoseThemButForTabsAndLineBreaks)
{
    write(L"A gull.");
    citeOnline("gulls");
    const std::vector<WT::Citation> cited = citedRecords();
    ASSERT_THAT(cited, SizeIs(1));
    QMRecord record;
    ASSERT_TRUE(LoadXML(Common::ToUTF8(cited[0].RecordXML), record));
    EXPECT_EQ(record.GetField(Field::Author).text(), L"Gray, Ann");
    EXPECT_EQ(record.GetField(Field::Title).text(), L"Gulls of the\tcoast\nand shore");
}

// The online library lists names alone, the desktop application names and categories: each browser opens as
// it was left, as the user sorted it.
TEST_F(OnlineLibraryTest, TheStyleBrowserKeepsALayoutForEachServer)
{
    write(L"A finch.");
    using Sorted = std::pair<int, Qt::SortOrder>;
    const auto browse = [&](const char* command, std::optional<Sorted> sortBy = {}) {
        Sorted found;
        dialogs.answer([](Dialog dialog) {
            dialog.press("Browse…");
            dialog.press("Cancel");
        });
        dialogs.answer([&found, sortBy](Dialog browser) {
            auto& list = browser.find<QTreeWidget>();
            found = {list.sortColumn(), list.header()->sortIndicatorOrder()};
            if (sortBy)
                list.sortByColumn(sortBy->first, sortBy->second);
            browser.press("Cancel");
        });
        run(command);
        return found;
    };
    const Sorted byName{0, Qt::AscendingOrder}, byCategory{1, Qt::AscendingOrder},
        byNameDescending{0, Qt::DescendingOrder};
    EXPECT_EQ(browse("QMFormatBibliographyDlg", byCategory), byName);
    EXPECT_EQ(browse("QMWFormatBibliographyDlg", byNameDescending), byName) << "not by its hidden categories";
    EXPECT_EQ(browse("QMFormatBibliographyDlg"), byCategory);
    EXPECT_EQ(browse("QMWFormatBibliographyDlg"), byNameDescending);
}

// The styles are kept a while for the server and the account that listed them, not for the next ones.
TEST_F(OnlineLibraryTest, AnotherServerListsItsOwnStylesAtOnce)
{
    const CBasePtr<WT::IServer> server = CreateServer_QMWeb();
    EXPECT_THAT(server->GetStyleList(), ElementsAre(L"APA 6th", L"Author-Date", L"Numbered", L"Vancouver"));
    const LoopbackOnlineLibrary other{OnlineRecords(), {}, {"Other Numbered", "Other Author-Date"}};
    EXPECT_THAT(server->GetStyleList(), ElementsAre(L"Other Author-Date", L"Other Numbered"));
    EXPECT_EQ(server->GetCurrentStyle(), L"Other Author-Date");
    EXPECT_FALSE(server->ValidateStyle(L"Vancouver")) << "the first server's";
}

// More styles than a list shows: the ribbon lists the favourites, and the style that the bibliography was
// last formatted in is the current one all the same, in the list to be chosen again.
class OnlineLibraryOfManyStyles : public AddinTest {
protected:
    static std::vector<std::string> ManyStyles()
    {
        std::vector<std::string> names;
        for (int style = 100; style >= 0; --style)
            names.push_back(QString("Style %1").arg(style, 3, 10, QChar('0')).toStdString());
        return names;
    }

    LoopbackOnlineLibrary online{OnlineRecords(), {}, ManyStyles()};
};

TEST_F(OnlineLibraryOfManyStyles, TheCurrentStyleNeedNotBeAFavourite)
{
    Common::CPrefString formattedIn{"Plugins\\WebServices\\Default Output Style"};
    const CBasePtr<WT::IServer> server = CreateServer_QMWeb();
    EXPECT_THAT(server->GetStyleList(), AllOf(SizeIs(9), Contains(L"Annotated"))) << "the favourites";
    EXPECT_EQ(server->GetCurrentStyle(), L"Style 000") << "none stored: the first of the service's, sorted";
    formattedIn = std::wstring_view(L"Gone");
    EXPECT_EQ(server->GetCurrentStyle(), L"Style 000");
    formattedIn = std::wstring_view(L"Style 050");
    EXPECT_EQ(server->GetCurrentStyle(), L"Style 050");

    QMPrefs::strDefaultOutputStyle = std::wstring_view();
    QMPrefs::nActiveServer = 1;
    const auto desktopAgain = qScopeGuard([] { QMPrefs::nActiveServer = 0; });
    host.stop();
    host.start(host.installedAddIn());
    write(L"Online: ");
    EXPECT_TRUE(control("QMW.StyleList").items().contains("Style 050"));
}

// A citation of a shared group, typed or turned back into text, is found again among the shared groups, not
// in the desktop application's libraries.
TEST_F(SharedGroupsTest, ATemporaryCitationOfASharedGroupIsResolvedThere)
{
    write(L"A swallow.");
    dialogs.answer([](Dialog dialog) {
        dialog.find<QComboBox>().setCurrentIndex(1);
        dialog.search("swallows");
        dialog.press("Insert");
    });
    run("QMFindCitations");
    run("QMUnformatCitations");
    EXPECT_THAT(text(), HasSubstr(L"@shared-groups}"));
    online.takeRequests();
    run("QMFormatBibliography");
    EXPECT_THAT(online.takeRequests(), Contains(HasSubstr("shared")));
    ASSERT_THAT(model()->GetCitations(), SizeIs(1));
    const WT::Citation cited = model()->GetCitations()[0]->GetData().at(0);
    EXPECT_TRUE(cited.SharedGroups);
    QMRecord record;
    ASSERT_TRUE(LoadXML(Common::ToUTF8(cited.RecordXML), record));
    EXPECT_EQ(record.GetField(Field::Title).text(), L"Shared swallows");

    // One that the shared groups don't hold is looked for there, and one of the library in the library.
    SharedGroupsPrefs::bSearchSharedGroups = false;
    write(L"A swallow {Nobody, 1990 @@shared-groups}.");
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.find<QComboBox>().currentIndex(), 1);
        dialog.search("swallows");
        dialog.press("Insert");
    });
    run("QMFormatBibliography");
    ASSERT_THAT(model()->GetCitations(), SizeIs(1));
    EXPECT_TRUE(model()->GetCitations()[0]->GetData().at(0).SharedGroups);
    write(L"A finch {Nobody, 1990}.");
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.find<QComboBox>().currentIndex(), 0);
        dialog.press("Ignore");
    });
    run("QMFormatBibliography");
}
