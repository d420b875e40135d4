/*
 * Runs the search for the full texts of references against a web served locally: records are
 * stored in a library, a run is started by message, menu command or engine call, and the records,
 * the rows of the group set, the requests received and the alerts shown are then compared with
 * what is expected. The web is served from the same event loop as the application, so a test waits
 * by processing events until a condition holds. Most tests detect the end of a run by the cancel
 * command going disabled, then let the application settle before they look at results. Later
 * fixtures add runs of many papers, a working links service and sessions that an engine caller
 * starts, and a few tests drive the task manager directly through a sink that counts its calls.
 */
#include "desktop/app/engine/IUIServicesCallbackImp.h"
#include "desktop/editor/ReferenceEditor.h"
#include "desktop/fulltext/FindFullTextLoginModule.h"
#include "desktop/fulltext/FullTextFeature.h"
#include "desktop/fulltext/engine/FindFullTextTasks.h"
#include "desktop/fulltext/library/CFFTGroupSet.h"
#include "desktop/fulltext/rules/ScrapingRules.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/shell/editing/IReferenceEditor.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ImportMessages.h"
#include "desktop/shell/threads/CTaskThreadQueue.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/net/SharedCookies.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"
#include "services/IDatabaseService.h"
#include "support/HeldPool.h"
#include "support/MemoryPeak.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/fulltext/FullTextWeb.h"
#include "support/web/HostileWeb.h"
#include "web/SitePrefs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fstream>

#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

namespace {

// Serves events until the condition holds: the web that the test asks is served meanwhile, at once.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds at once,
        // and one that came true in the last round of events still counts even if the time ran out
        // during that round.
        if (timer.elapsed() > timeoutMs)
            return false;
        // The limit of 50 ms ends a round of events, so a steady stream of them can't keep the
        // condition and the time-out from being looked at again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Gives a test a launched application with one library and a web of its own. The members are
// initialised before the constructor's body runs, so a pointer that createFeatures stores during
// the launch isn't reset afterwards.
class FindFullText : public ApplicationTest {
protected:
    FindFullText()
    {
        // A session of an earlier test's servers, which share their hosts.
        QMURL::SharedCookies::jar().clear();
        // The web's settings must be in place before the launch, so that the application starts
        // with the addresses of this test's servers and not with those of an earlier test.
        web.install();
        launchWithLibrary();
    }

    // Passes the application's features on unchanged and remembers the full text one on the way.
    // The returned list keeps the ownership. A relaunch that comes through here replaces the
    // pointer, which then belongs to the new features.
    FeatureList createFeatures() override
    {
        FeatureList features = CreateFeatures();
        for (const auto& feature : features) {
            if (auto* found = dynamic_cast<FullTextFeature*>(feature.get()))
                fullText = found;
        }
        return features;
    }

    // Looked up afresh at each call, so it follows the documents: once the first library is
    // closed, it names the next one that is open. It needs at least one open library. Tests with
    // two libraries therefore keep a reference to the first before they open the other.
    static ILibraryWindow& library() { return *documents().libraryDocuments().front(); }
    static CGroupController& groups() { return *library().providers().find<CGroupController>(); }

    static RecordId add(FieldTexts fields)
    {
        // The empty id asks for a new record, whose id is returned. Passing an existing id stores
        // over that record instead, as the test does that adds a link while a PDF is written.
        return StoreXML(*library().getUserDatabase(), {}, MakeRecord(fields), false);
    }

    // Finds the full texts of the records and waits until they are done. The links service isn't there, its
    // server answering 404, which the first run of a process tells once.
    void find(const std::vector<RecordId>& ids, bool firstRun = true)
    {
        // The wait that follows takes an enabled cancel command as the sign of a run, so the run
        // must count as begun by the time Send returns. Otherwise the wait would end at once and
        // the checks would come too early.
        library().messages().Send(StartFindFullText{.records = ListOf(ids)});
        awaitRun(firstRun);
    }

    // Waits for the run that has begun, as `find` does.
    void awaitRun(bool firstRun = true)
    {
        // A failed ASSERT in a helper leaves only the helper, so after a time-out the calling test
        // goes on and its own checks fail as well. The first failure reported is the one to read.
        ASSERT_TRUE(WaitFor(
            [] { return !stateOf("references.cancelFindFullText", library().window()).enabled; }, 20'000));
        settle();
        // Taking the alerts empties the list, so a test that calls find or awaitRun can't look at
        // that run's alerts afterwards. Tests that need them wait with WaitFor and take the alerts
        // themselves.
        const auto texts = alerts.takeTexts();
        // Both cases are strict: a first run without the alert fails, and so does a later run with
        // one. A relaunch within a test counts as a first run again, which is why the test that
        // reopens its library passes no second argument.
        if (firstRun)
            EXPECT_THAT(texts, ElementsAre(StartsWith(L"The links service at " +
                                                      Common::UTF8ToWide(web.origin(FullTextWeb::kLinks)) +
                                                      L" did not describe itself: it answered with HTTP "
                                                      L"status 404.")))
                << "one alert";
        else
            EXPECT_THAT(texts, IsEmpty());
    }

    // The names of the rows of the find-full-text set, with their counts.
    static std::vector<std::wstring> rows()
    {
        std::vector<std::wstring> out;
        // Walks the sets that the pane shows and reads the items of the full text set in their
        // order, giving entries such as "Found PDF 1". The result is empty if the set isn't shown.
        // A row whose count isn't known reads -1 and so can't match an expected row by chance.
        for (CGroupSetController* set : groups().shownSets()) {
            if (set->GetSetId() != kFullTextSetId)
                continue;
            for (const std::string& id : set->items())
                out.push_back(set->describe(id).name + L" " +
                              std::to_wstring(set->GetCount(id).value_or(-1)));
        }
        return out;
    }

    FullTextWeb web;
    // Borrowed from the feature list and null until createFeatures has run. Tests reach the task
    // manager through it, for its statistics, its settings and whether it is fetching.
    FullTextFeature* fullText = nullptr;
};

// Tried by hand in a profile that syncs as well: the web of these tests keeps its other settings.
TEST(FullTextWebTest, ItsSettingsJoinThoseThatTheProfileHas)
{
    const CPath file = CPath(Platform::Folders::applicationData() + "/Quillmark") / L"Settings.xml";
    const std::string sync = "<sync><server>http://127.0.0.1:9/qmwservices/xrpc</server></sync>";
    ASSERT_TRUE(QDir().mkpath(file.get_item(CPath::item_parent).qstring()));
    // The file begins with a sync server, which must survive, and a web server, which must give
    // way. That tells a merge of the settings from a file that is overwritten and from one that is
    // left alone.
    ASSERT_TRUE(CFileUtils::write(file, "<settings>" + sync +
                                            "<web><sslserver>http://127.0.0.1:8</sslserver>"
                                            "</web></settings>"));
    const FullTextWeb web;
    web.install();
    const std::string settings = CFileUtils::read(file).value_or("");
    EXPECT_THAT(settings, HasSubstr(sync));
    EXPECT_THAT(settings, Not(HasSubstr("127.0.0.1:8")));
    std::wstring server;
    // The test doesn't read the settings in again itself, so the new ones must already be in force
    // when install returns.
    EXPECT_TRUE(CSitePrefs::GetSetting(CSitePrefs::kWebSSLServer, server));
    EXPECT_EQ(Common::ToUTF8(server), web.origin(FullTextWeb::kLinks));
    EXPECT_TRUE(CSitePrefs::GetSetting(CSitePrefs::kSyncServer, server));
    EXPECT_EQ(server, L"http://127.0.0.1:9/qmwservices/xrpc");
    // The settings are held by static functions and would outlive the test. Removing the file and
    // reading again takes the test's servers out of them, for whatever runs next in the process.
    ASSERT_TRUE(QFile::remove(file.qstring()));
    CSitePrefs::ReadSettings();
}

TEST_F(FindFullText, ADoiLeadsThroughTheLandingPageToThePdf)
{
    // The title has a line break and the DOI a prefix and a second slash, so one record covers the
    // cleaning of file names and of DOIs. The expected name joins author, year and the beginning
    // of the title: the break becomes an underscore and the title ends after "city", its first 20
    // characters.
    const RecordId id = add({{Field::Author, L"Okafor, Ada"},
                             {Field::Year, L"2019"},
                             {Field::Title, L"Birdsong in\nthe city at dawn"},
                             {Field::Doi, L"doi: 10.1000/a/b"}});
    find({id});

    ASSERT_EQ(web.requests(FullTextWeb::kDoi), 1);
    // The prefix "doi: " is dropped, and of the two slashes in 10.1000/a/b only the first stays a
    // separator, while the second goes out as %2F. The path is compared in its encoded form
    // because a decoded one would show a plain slash in both cases.
    EXPECT_EQ(web.asked(FullTextWeb::kDoi).front().url.path(QUrl::FullyEncoded), "/10.1000/a%2Fb");
    EXPECT_EQ(web.requests(FullTextWeb::kPdfs), 1);
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr("Okafor-2019-Birdsong in_the city.pdf"))
        << "a line break makes no file name";
    EXPECT_EQ(TextOf(id, Field::OriginalFileNames), "Okafor-2019-Birdsong in_the city.pdf");
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1")) << "the searching group has gone";

    // Forgets the requests so far, so the counts below belong to the second run alone.
    web.clear();
    find({id}, false);
    // The loop takes in the links service as well, so a run whose one record already has its PDF
    // asks nothing of any host, not even for rules.
    for (int host = 0; host < FullTextWeb::kHostCount; ++host)
        EXPECT_EQ(web.requests(FullTextWeb::Host(host)), 0) << "the record has its PDF";
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));
}

TEST_F(FindFullText, AFoundPdfIsNamedAsThePreferenceNamesAttachedOnesAndKnownAgainSo)
{
    // Set before the search because the name is made when the PDF is attached. With this scheme
    // the name is author and year, "Okafor-2019.pdf", without the title or its hyphen.
    Common::Preferences::nPdfAutoRenameOption =
        static_cast<int>(Quillmark::RenameOptions::Scheme::AuthorYear);
    const RecordId id =
        add({{Field::Author, L"Okafor, Ada"}, {Field::Year, L"2019"}, {Field::Doi, L"10.1000/a/b"}});
    find({id});
    ASSERT_EQ(web.requests(FullTextWeb::kPdfs), 1);
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr("/Okafor-2019.pdf"));
    EXPECT_EQ(TextOf(id, Field::OriginalFileNames), "Okafor-2019.pdf");

    web.clear();
    find({id}, false);
    // Recognising the record's own PDF must not rest on the default form of the name, or a user
    // with another scheme would get a second copy at each run.
    EXPECT_EQ(web.requests(FullTextWeb::kPdfs), 0) << "the record has its PDF under its new name";
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));
}

TEST_F(FindFullText, WhereAPdfWasFoundIsKeptAsAnAddressWhereTheRulesSaySo)
{
    // Rules of the links service's own, under which a PDF that a landing page names may be linked to.
    const std::string installed = CFileUtils::read(ScrapingRules::LocalRulesFile()).value_or("");
    const std::string signature = R"(name="citation_pdf_url" type="pdf")";
    std::string rules = installed;
    // If the signature weren't in the rules, find would give npos and replace would throw out of
    // range. The ASSERT ends the test with a readable failure instead.
    ASSERT_NE(rules.find(signature), std::string::npos);
    rules.replace(rules.find(signature), signature.size(),
                  signature + R"( role="abstract" linkable-abstract="true")");
    // The rules are read as a run begins, so the changed file has to be written before find is
    // called.
    ASSERT_TRUE(CFileUtils::write(ScrapingRules::LocalRulesFile(), rules));
    // The guard puts the installed rules back on each way out of the test, an early return from a
    // failed ASSERT included. Later tests read the same file.
    const auto restored =
        qScopeGuard([&] { std::ignore = CFileUtils::write(ScrapingRules::LocalRulesFile(), installed); });

    const std::string pdf = web.origin(FullTextWeb::kPdfs) + "/files/a.pdf";
    // The first record keeps an address of the user's, to which the PDF's is appended after a
    // carriage return, the separator of lines in a field. The second already holds the PDF's
    // address, and its field must come out unchanged.
    const RecordId id = add(
        {{Field::Title, L"Linked"}, {Field::Url, L"https://example.org/mine"}, {Field::Doi, L"10.1000/a"}});
    const RecordId known =
        add({{Field::Title, L"Known"}, {Field::Url, Common::UTF8ToWide(pdf)}, {Field::Doi, L"10.1000/a"}});
    find({id, known});
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_EQ(TextOf(id, Field::Url), "https://example.org/mine\r" + pdf);
    EXPECT_EQ(TextOf(known, Field::Url), pdf) << "kept once";
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 2"));
}

TEST_F(FindFullText, TheGroupsPaneShowsEachRecordFoundAsItComes)
{
    auto* set = dynamic_cast<CFFTGroupSet*>(groups().sets().find(kFullTextSetId));
    ASSERT_TRUE(set);
    const RecordId first = add({{Field::Title, L"First"}}), second = add({{Field::Title, L"Second"}});
    // Fills the set by hand, without a run, so that each step's effect on the pane can be told
    // apart. Both records begin as being searched.
    set->AddRecordsToGroup(*ListOf({first, second}), CFFTGroupSet::kSearch);
    settle();
    // The spy is made after the settling, so signals from filling the set aren't counted.
    const QSignalSpy shown(&groups(), &CGroupController::appearanceChanged);
    for (const RecordId& id : {first, second}) {
        // Counted anew for each record, and with no events processed before the check: one signal
        // for both records, or one that waits for the event loop, fails the test.
        const qsizetype before = shown.size();
        // The record joins the found group before it leaves the searching one, so it is in at
        // least one of them throughout.
        set->AddRecordsToGroup(*ListOf({id}), CFFTGroupSet::kFoundPdfs);
        set->RemoveRecordsFromGroup(*ListOf({id}), CFFTGroupSet::kSearch);
        EXPECT_GT(shown.size(), before) << "the pane is told, and draws the counts again";
    }
    // No run ends here, so the searching row stays with a count of 0. After a real run that row is
    // gone, as the other tests expect.
    EXPECT_THAT(rows(), ElementsAre(L"Searching 0", L"Found PDF 2"));
}

TEST_F(FindFullText, ARecordThatQuickEditShowsGetsItsPdfOnce)
{
    const RecordId id =
        add({{Field::Author, L"Okafor, Ada"}, {Field::Year, L"2019"}, {Field::Doi, L"10.1000/c"}});
    // Selecting the record is what opens it in Quick Edit, so from here on there are two copies to
    // keep in step: the stored one and the one in the editor.
    library().selectRecords(*ListOf({id}));
    settle();
    const auto files = [&] {
        // The text "no editor" lets a missing editor show up as a plain mismatch in the
        // comparison, where using the null pointer would end the program.
        const IReferenceEditor* editor = library().providers().find<IReferenceEditors>()->getOpenEditor(id);
        return editor ? editor->record().GetField(Field::FileAttachments).text() : L"no editor";
    };
    find({id});
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr("Okafor-2019-.pdf")) << "stored";
    EXPECT_EQ(Common::ToUTF8(files()), TextOf(id, Field::FileAttachments)) << "shown";
    // With unsaved changes this call would prompt the user. No alert and a true result show that
    // the attachment reached both the database and the editor without marking the record as
    // edited.
    EXPECT_TRUE(library().providers().find<IReferenceEditors>()->getOpenEditor(id)->saveIfChanged(
        SavePrompt::SaveOrDiscard));
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty()) << "nothing for the user to save";

    web.clear();
    find({id}, false);
    EXPECT_EQ(web.requests(FullTextWeb::kDoi) + web.requests(FullTextWeb::kPdfs), 0) << "the file counts";
    // A field holds one file to a line, so a single line means the second run added no duplicate.
    EXPECT_EQ(Common::NonEmptyLines(std::wstring_view(files())).size(), 1u);
}

// A reference window's command takes the window's own reference, which the library's list needn't show, and
// leaves the list's selection as it was; not one in the Trash, which takes no files.
TEST_F(FindFullText, AReferenceWindowFindsTheFullTextOfItsOwnReference)
{
    const RecordId id =
        add({{Field::Author, L"Okafor, Ada"}, {Field::Year, L"2019"}, {Field::Doi, L"10.1000/w"}});
    const RecordId other = add({{Field::Title, L"Other"}});
    library().editReferences(ListOf({id}));
    const IReferenceEditor* editor = library().providers().find<IReferenceEditors>()->getOpenRefWinCon(id);
    ASSERT_TRUE(editor);
    QWidget* window = editor->recordView()->window();
    // Shows and selects only the other record in the library, so a command that took the list's
    // selection would search the wrong one.
    library().displayRecordList(ListOf({other}), ListOf({other}));
    // The command is run with the reference's window as its target, and that window decides which
    // record is meant.
    ASSERT_TRUE(run("references.findFullText", window));
    awaitRun();
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr("Okafor-2019-.pdf"));
    EXPECT_THAT(editor->record().GetField(Field::FileAttachments).text(), HasSubstr(L"Okafor-2019-.pdf"));
    EXPECT_THAT(IdsOf(*library().GetSelectedRecordList()), ElementsAre(other));

    ASSERT_TRUE(library().messages().Send(AddToTrash{.records = ListOf({id})}));
    // The window is still open on the record after it went to the Trash, so the command must
    // follow the record's state and not merely the presence of a window.
    EXPECT_FALSE(stateOf("references.findFullText", window).enabled);
}

TEST_F(FindFullText, APdfForARecordWithEditsInQuickEditLeavesThemTheUsersToSave)
{
    const RecordId id =
        add({{Field::Author, L"Okafor, Ada"}, {Field::Year, L"2019"}, {Field::Doi, L"10.1000/d"}});
    library().selectRecords(*ListOf({id}));
    settle();
    IReferenceEditor* pane = library().providers().find<IReferenceEditors>()->getOpenEditor(id);
    // Makes an edit that exists in the editor alone. Attaching the PDF then has to store the file
    // without storing this address along with it, and without dropping it from the editor.
    ASSERT_TRUE(pane && pane->doAttachUrl(L"https://example.org/mine", false));
    find({id});
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr("Okafor-2019-.pdf"));
    // The editor ends with both the file and the unsaved address, while the database has the file
    // and still an empty address field.
    EXPECT_THAT(pane->record().GetField(Field::FileAttachments).text(), HasSubstr(L"Okafor-2019-.pdf"));
    EXPECT_EQ(pane->record().GetField(Field::Url).text(), L"https://example.org/mine");
    EXPECT_EQ(TextOf(id, Field::Url), "") << "not saved for the user";
}

TEST_F(FindFullText, AnAddressFoundForARecordWhoseAddressesTheUserEditsInQuickEditJoinsTheirEdit)
{
    const RecordId id = add({{Field::Title, L"Landing"},
                             {Field::Url, L"https://elsewhere.example/a\rhttps://elsewhere.example/b"},
                             {Field::Doi, L"10.1000/abstract-2"}});
    library().selectRecords(*ListOf({id}));
    settle();
    auto* pane =
        dynamic_cast<ReferenceEditor*>(library().providers().find<IReferenceEditors>()->getOpenEditor(id));
    ASSERT_TRUE(pane);
    // The database holds the addresses a and b. The unsaved edit takes b out and adds one of the
    // user's, so stored and edited texts differ in both directions before the search adds a third
    // change.
    pane->edited().setField(Field::Url, L"https://elsewhere.example/a\rhttps://example.org/mine");
    find({id});
    const std::string found = web.origin(FullTextWeb::kPublisher) + "/landing/abstract-2";
    // The database isn't given the user's edit: it keeps a and b and gets the landing page as a
    // third line. The editor's copy gets the same line after its own two.
    EXPECT_EQ(TextOf(id, Field::Url), "https://elsewhere.example/a\rhttps://elsewhere.example/b\r" + found);

    EXPECT_EQ(Common::ToUTF8(pane->record().GetField(Field::Url).text()),
              "https://elsewhere.example/a\rhttps://example.org/mine\r" + found)
        << "the user's edit, with the address found and without the one the user took out";
    // Saving without a prompt writes the editor's version over the stored one. Since the address
    // found had joined the edit, it survives, and b is gone as the user wanted.
    EXPECT_TRUE(pane->saveIfChanged(SavePrompt::None));
    EXPECT_EQ(TextOf(id, Field::Url), "https://elsewhere.example/a\rhttps://example.org/mine\r" + found);
}

TEST_F(FindFullText, ALandingPageIsKeptAsTheAddressAndNothingIsNotFound)
{
    // Three ways to end without a PDF: a landing page whose address is kept, a DOI that leads to
    // nothing, and one whose redirect goes to an excluded host. The last two both count as not
    // found.
    const RecordId landing = add({{Field::Title, L"Landing"},
                                  {Field::Url, L"https://elsewhere.example/a"},
                                  {Field::Doi, L"10.1000/abstract-1"}});
    const RecordId nothing = add({{Field::Title, L"Nothing"}, {Field::Doi, L"10.1000/nothing"}});
    const RecordId excluded = add({{Field::Title, L"Excluded"}, {Field::Doi, L"10.1000/excluded"}});
    find({landing, nothing, excluded});

    EXPECT_EQ(TextOf(landing, Field::Url),
              "https://elsewhere.example/a\r" + web.origin(FullTextWeb::kPublisher) + "/landing/abstract-1");
    EXPECT_EQ(TextOf(nothing, Field::Url), "");
    // The redirect must be refused before it is followed, so the excluded host sees no request at
    // all.
    EXPECT_EQ(web.requests(FullTextWeb::kExcluded), 0);
    EXPECT_THAT(rows(), ElementsAre(L"Found URL 1", L"Not Found 2"));

    // Closes and reopens the library to show that the groups of a search aren't kept with it,
    // while the records keep the addresses stored in them.
    library().close();
    launch({folder / "Test.qmk"});
    alerts.takeTexts();
    EXPECT_THAT(rows(), IsEmpty()) << "reopened";

    // Found again, the landing page is where the record already keeps it.
    find({landing});
    // The second search finds the same landing page, and the field must not gain a second line for
    // it.
    EXPECT_EQ(TextOf(landing, Field::Url),
              "https://elsewhere.example/a\r" + web.origin(FullTextWeb::kPublisher) + "/landing/abstract-1");
    EXPECT_THAT(rows(), ElementsAre(L"Found URL 1"));
}

TEST_F(FindFullText, PagesThatLeadOnWithoutEndLeaveTheRecordAtItsFirstOne)
{
    const RecordId chain = add({{Field::Title, L"Chain"}, {Field::Doi, L"10.1000/chain-1"}});
    const RecordId paper = add({{Field::Title, L"Paper"}, {Field::Doi, L"10.1000/paper"}});
    find({chain, paper});
    // The endless chain gets the address of its first landing page, not of the fiftieth, and it
    // doesn't stop the other record from getting its PDF.
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1", L"Found URL 1"));
    EXPECT_EQ(TextOf(chain, Field::Url), web.origin(FullTextWeb::kPublisher) + "/landing/chain-1");
    // The DOI's request and its redirect to the first page are one download, so the limit of 50
    // downloads lets through 50 publisher pages. The other record's landing page makes 51.
    EXPECT_EQ(web.requests(FullTextWeb::kPublisher), 51) << "50 of the pages, and the paper's";
    EXPECT_THAT(CFileUtils::read(CPath(Platform::Folders::applicationData() +
                                       "/Quillmark/Logs/Find Full Text/Session.xml"))
                    .value_or(""),
                HasSubstr("The search gave up after 50 downloads."));
}

TEST_F(FindFullText, ConfirmedPmidsShareOneELinkAndACitationGoesThroughESearch)
{
    // These two carry an accession number together with a PubMed address of the same number, and
    // that pair confirms the number. The third has neither and must be identified by its citation.
    const RecordId first =
        add({{Field::AccessionNumber, L"11"}, {Field::Url, L"https://www.ncbi.nlm.nih.gov/pubmed/11"}});
    const RecordId second =
        add({{Field::AccessionNumber, L"12"}, {Field::Url, L"https://www.ncbi.nlm.nih.gov/pubmed/12"}});
    const RecordId citation = add({{Field::Author, L"Smith & Jones, A."},
                                   {Field::SecondaryTitle, L"Nature #1"},
                                   {Field::Volume, L"3"},
                                   {Field::Pages, L"10-12"}});
    find({first, second, citation});

    std::vector<std::string> asked;
    // Each request is reduced to the last piece of its path and its decoded query, such as
    // "elink.fcgi ...", so one string shows both the service asked and its arguments.
    for (const auto& request : web.asked(FullTextWeb::kPubMed))
        asked.push_back(request.url.path().section('/', -1).toStdString() + " " +
                        request.url.query(QUrl::FullyDecoded).toStdString());
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_THAT(asked[0], HasSubstr("elink.fcgi")) << asked[0];
    // One request carries both numbers, in either order, since the order in which the records are
    // gathered isn't part of what is tested.
    EXPECT_THAT(asked[0], testing::ContainsRegex("id=(11,12|12,11)&"));
    EXPECT_THAT(asked[1], HasSubstr("esearch.fcgi"));
    EXPECT_THAT(asked[1], HasSubstr("Smith & Jones[1au]")) << "the author's ampersand stays in the term";
    // A number sign that went out unescaped would begin the fragment of the address and cut the
    // query there, and the journal's "#1" wouldn't be found in it.
    EXPECT_THAT(asked[1], HasSubstr("Nature #1[journal]"));
    // The search by citation answers with 777, and the third request asks for the links of that
    // number. Three requests therefore serve three records.
    EXPECT_THAT(asked[2], HasSubstr("id=777"));
    EXPECT_THAT(TextOf(first, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(TextOf(second, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(TextOf(citation, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 3"));
}

// A PDF longer than memory should hold goes into a file as it arrives, and the task's log keeps only its
// head; a reply that only the bound ends leaves nothing attached and nothing held.
TEST_F(FindFullText, ALargePdfIsNotHeldInMemoryNorCopiedIntoTheLog)
{
    constexpr std::uint64_t kMegabyte = 1 << 20;
    const HostileWeb hostile;
    web.setElsewherePdf(hostile.address("/file?length=1&bytes=" + std::to_string(100 * kMegabyte)));
    const QString logFolder = Platform::Folders::applicationData() + "/Quillmark/Logs/Find Full Text";
    // Begins without the folder, so the log found below is this run's and the permissions checked
    // are those the application itself gives to a new folder.
    QDir(logFolder).removeRecursively();
    const RecordId large = add({{Field::Title, L"Large"}, {Field::Doi, L"10.1000/elsewhere-1"}});
    // Made after the setting up and just before the search, so the rise it reports is that of the
    // search. The bound of 48 MB is less than half of the file, which no whole copy in memory
    // could meet.
    const MemoryPeak peak;
    find({large});
    // 100 MB went into the library, and the log was 104 MB.
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), 48 * kMegabyte);
    EXPECT_THAT(TextOf(large, Field::FileAttachments), HasSubstr("Large.pdf"));
    // Adds up whatever lies under the library's folder of PDFs. The sum equals the file's size
    // only if there is one whole copy and no partial file left beside it.
    qint64 attached = 0;
    for (QDirIterator file(QString::fromStdString(library().getUserDatabase()->GetDataFolder()) + "/PDF",
                           QDir::Files, QDirIterator::Subdirectories);
         file.hasNext();)
        attached += QFileInfo(file.next()).size();
    EXPECT_EQ(attached, qint64(100 * kMegabyte));
    QDirIterator logs(logFolder, {"FFTTask_*"});
    ASSERT_TRUE(logs.hasNext());
    QFile log(logs.next());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_LT(log.size(), 1 << 20);
    const QByteArray text = log.readAll();
    // 100 times 1,048,576 is 104,857,600: the log tells the full size received although it keeps
    // just the beginning of the content.
    EXPECT_TRUE(text.contains("Received:     104857600")) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains("more bytes]"));
    // It tells of the user's references and addresses: it and its folder are the user's alone.
    constexpr auto kEveryone = QFile::Permissions(0x7077); // the owner, the group and others
    // The mask leaves out Qt's bits for the current user, which are reported besides the owner's
    // and would spoil a comparison with the owner's rights alone.
    EXPECT_EQ(QFile::permissions(logFolder) & kEveryone,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QFileInfo& file : QDir(logFolder).entryInfoList(QDir::Files))
        EXPECT_EQ(file.permissions() & kEveryone, QFile::ReadOwner | QFile::WriteOwner)
            << file.fileName().toStdString();

    web.setElsewherePdf(hostile.address("/file?length=0&bytes=" + std::to_string(2048 * kMegabyte)));
    const RecordId endless = add({{Field::Title, L"Endless"}, {Field::Doi, L"10.1000/elsewhere-2"}});
    const MemoryPeak second;
    find({endless}, false);
    // One request for the first record and one for this one, so a download that was given up isn't
    // tried again.
    EXPECT_EQ(hostile.takeRequests().size(), 2u);
    EXPECT_EQ(TextOf(endless, Field::FileAttachments), "");
    // 1.67 GB were held, and 820 MB kept once the record was done.
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(second.rise(), 48 * kMegabyte);
}

// Pages made to cost a search of them as much as it can bear, each of 15 MB but the loop, are searched to
// their end and attach nothing, holding little of what they offer, and pages that link to themselves and each
// other are each asked for once.
TEST_F(FindFullText, AHostilePageEndsItsReferenceAndAttachesNothing)
{
    const HostileWeb hostile;
    // 15 times 2 to the 20th, which is 15,728,640 bytes for a page.
    const std::string bytes = std::to_string(15 << 20);
    int n = 0;
    for (const std::string kind : {"running", "unclosed", "unterminated", "nested", "many", "loop"}) {
        web.setElsewherePdf(hostile.address("/page?kind=" + kind + "&bytes=" + bytes));
        // Drops the requests of the kind before, so the counts below are those of one kind of
        // page.
        hostile.takeRequests();
        // The counter goes up here, which gives each kind a DOI of its own, elsewhere-1 and so on,
        // and makes n equal to 1 just in the first round, the one whose run shows the links
        // service's alert.
        const RecordId id = add({{Field::Title, Common::UTF8ToWide(kind)},
                                 {Field::Doi, L"10.1000/elsewhere-" + std::to_wstring(++n)}});
        const MemoryPeak peak;
        find({id}, n == 1);
        // Half a million links, each to a PDF of its own, took 931 MB.
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), std::uint64_t(96) << 20) << kind;
        EXPECT_EQ(TextOf(id, Field::FileAttachments), "") << kind;
        // The page itself counts as one of the downloads, so the limit covers the page and the
        // links followed from it together.
        if (kind == "many")
            EXPECT_LE(hostile.takeRequests().size(), size_t(kMostDownloads))
                << "the page and what follows it";
        if (kind == "loop")
            EXPECT_EQ(hostile.takeRequests().size(), 3u) << "each of its three addresses once";
    }
    // Each of the six kinds leaves its record at the landing page, so six records are found by
    // address and none by PDF.
    EXPECT_THAT(rows(), ElementsAre(L"Found URL 6"));
}

TEST_F(FindFullText, AnErrorPageLabelledAsAPdfIsNotAttached)
{
    const RecordId id = add({{Field::Title, L"Protected"}, {Field::Doi, L"10.1000/protected-1"}});
    find({id});
    // What the server calls a PDF is judged by its content, and the record falls back to the
    // landing page that led there. The same kind of DOI is used again below for a PDF that needs
    // signing in.
    EXPECT_EQ(TextOf(id, Field::FileAttachments), "");
    EXPECT_THAT(TextOf(id, Field::Url), HasSubstr("/landing/protected-1"));
    EXPECT_THAT(rows(), ElementsAre(L"Found URL 1"));
}

// The statistics of a run: each record's services, downloads with their redirects, what the scraper matched,
// the errors and what was found; the signatures by family; the settings of the run.
TEST_F(FindFullText, TheStatisticsTellEachRecordsWayToItsResult)
{
    const RecordId found = add({{Field::Title, L"Found"}, {Field::Doi, L"10.1000/a"}});
    const RecordId excluded = add({{Field::Title, L"Excluded"}, {Field::Doi, L"10.1000/excluded"}});
    find({found, excluded});
    const std::string& stats = fullText->tasks().lastSessionStats();
    // Cuts out one record's block, from its number to the closing tag, so that an expectation
    // can't be met by another record's text. The quote after the number keeps 1 from matching 10.
    // A number that isn't there gives an empty string, and the expectations then fail.
    const auto record = [&](long number) {
        const size_t at = stats.find("record-number=\"" + std::to_string(number) + "\"");
        return at == std::string::npos ? std::string()
                                       : stats.substr(at, stats.find("</record-stats>", at) - at);
    };
    using testing::ContainsRegex;

    EXPECT_THAT(stats, StartsWith("<fft-session-stats app-version=\"Linux Quillmark R7 "));
    // Asks for the form of the version, three numbers and a build, and not for particular numbers,
    // so a new release doesn't break the test.
    EXPECT_THAT(stats, ContainsRegex(R"re(app-version="[^"]* [0-9]+\.[0-9]+\.[0-9]+ \(build [0-9]+\)")re"));
    EXPECT_THAT(stats, HasSubstr(R"(<fft-prefs cix-links-enabled="true" doi-enabled="true")"));
    EXPECT_THAT(record(-1), HasSubstr(R"(<search-service service-type="Get Signatures")"))
        << "the task that fetched the rules, which has no record";

    const std::string pdf = record(found.number);
    EXPECT_THAT(pdf,
                StartsWith(R"(record-number=")" + std::to_string(found.number) + R"(" result="Found PDF")"));
    // The result is credited to the service that began the way, the DOI, together with the host
    // that delivered the PDF.
    EXPECT_THAT(pdf, HasSubstr(R"(<user-result result="Found PDF" service-type="DOI" domain="127.0.0.3")"));
    // The DOI's redirect to the landing page is a step of one download; the page's PDF is a download of its
    // own, after the scraper found it.
    EXPECT_THAT(pdf, ContainsRegex(
                         R"(<search-service service-type="DOI"[^>]*><download [^>]*subdownload-count="2")"
                         R"([^>]*><sub-download action-type="Download       "[^<]*/10\.1000/a</sub-download>)"
                         R"(<sub-download action-type="HTTP Redirect  "[^<]*/landing/a</sub-download>)"
                         R"(</download><scraper-session [^>]*><scraper-url>[^<]*/landing/a</scraper-url>)"
                         R"(.*sig-name="citation_pdf_url".*</scraper-session><download .*/files/a\.pdf)"));

    const std::string refused = record(excluded.number);
    EXPECT_THAT(refused, HasSubstr(R"(result="Not Found")"));
    // The refused redirect is logged as an error of its record, and its target is also listed
    // among the excluded links, as the next checks show.
    EXPECT_THAT(refused, HasSubstr(R"(logged-errors-count="1")"));
    EXPECT_THAT(refused, ContainsRegex(R"re(<logged-error error-type="Rejected HTTP redirect \(to enforce )re"
                                       R"re(exclusion list\)" description="[^"]*/x">)re"));
    EXPECT_THAT(refused, ContainsRegex(R"(<excluded-links><excluded-link>[^<]*/x</excluded-link>)"));

    // Two signatures of the shipped rules, 30 and 31, that found nothing on the page.
    EXPECT_THAT(stats, ContainsRegex(R"(<signature-family-stats-matchednofilters>.*<signature-family-stats )"
                                     R"(sig-count="2" links="0" filter-matches="0" base-sig-id="30")"));
}

} // namespace

namespace {

// Serves the tests of longer runs, which are paused, cancelled, closed or overfilled while they go
// on. The helpers build numbered papers and count what was attached, without waiting for a run to
// end.
class FindFullTextRun : public FindFullText {
protected:
    // Records whose DOIs lead to PDFs.
    static std::vector<RecordId> papers(int count, int first = 1)
    {
        // Paper i has the title "Paper i" and a DOI ending in "p" and i, so with the default start
        // the id at index k belongs to paper k + 1. Tests rely on this to get from a requested
        // path back to a record.
        std::vector<QMRecord> records;
        for (int i = first; i < first + count; ++i)
            records.push_back(MakeRecord({{Field::Author, L"Li, Bo"},
                                          {Field::Year, L"2001"},
                                          {Field::Title, L"Paper " + std::to_wstring(i)},
                                          {Field::Doi, L"10.1000/p" + std::to_wstring(i)}}));
        std::vector<RecordId> ids;
        for (const QMRecord& record : records)
            ids.push_back(StoreXML(*library().getUserDatabase(), {}, record, false));
        return ids;
    }

    // A record that Quick Edit shows is counted as it shows there.
    static int attached(const std::vector<RecordId>& ids)
    {
        // Counts records that have files, not the files themselves. For a record open in an
        // editor, the editor's copy decides, since that is what the user sees.
        const auto* editors = library().providers().find<IReferenceEditors>();
        return static_cast<int>(std::ranges::count_if(ids, [&](const RecordId& id) {
            const IReferenceEditor* editor = editors->getOpenEditor(id);
            return editor ? !editor->record().GetField(Field::FileAttachments).text().empty()
                          : !TextOf(id, Field::FileAttachments).empty();
        }));
    }

    // Asks the first open library, so after that one is closed the answer is about the library
    // that remains.
    static bool running() { return stateOf("references.cancelFindFullText", library().window()).enabled; }

    // Whatever lies in the library's folder of attached files, whole or not.
    static QStringList attachedFiles()
    {
        const QString folder = QString::fromStdString(library().getUserDatabase()->GetDataFolder()) + "/PDF";
        QStringList files;
        // Hidden files are included, so a temporary file left under a hidden name is found too.
        for (QDirIterator found(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             found.hasNext();)
            files << found.next();
        return files;
    }
};

TEST_F(FindFullTextRun, PdfsOnTheirWayWhenTheRunIsCancelledOrTheLibraryClosedLeaveNothing)
{
    const std::vector<RecordId> ids = papers(6);
    {
        // While the pool is held, the web goes on answering but no PDF is written, so the run can
        // be stopped at exactly the point between a PDF's arrival and its storing.
        HeldPool pool(CTaskThreadQueue::Pool());
        library().messages().Send(StartFindFullText{.records = ListOf(ids)});
        // Four papers are under way at once, so the wait for four PDFs is met although the six
        // can't all be asked for while the files aren't stored.
        ASSERT_TRUE(WaitFor([&] { return web.requests(FullTextWeb::kPdfs) >= 4; }));
        QTest::qWait(50); // The last of them arrives.
        EXPECT_EQ(attached(ids), 0) << "the files wait for the pool";
        // Cancelled before the files are written, so the tasks released next find their records no
        // longer waiting and must remove what they write.
        ASSERT_TRUE(run("references.cancelFindFullText"));
        pool.release(); // The files are written now, for records that no longer want them.
        settle();
    }
    EXPECT_EQ(attached(ids), 0);
    EXPECT_THAT(attachedFiles(), IsEmpty()) << "written, then given up";
    EXPECT_THAT(rows(), IsEmpty());
    alerts.takeTexts();

    {
        HeldPool pool(CTaskThreadQueue::Pool());
        // Without this the PDFs asked for in the first part would meet the wait below at once.
        web.clear();
        library().messages().Send(StartFindFullText{.records = ListOf(ids)});
        ASSERT_TRUE(WaitFor([&] { return web.requests(FullTextWeb::kPdfs) >= 4; }));
        QTest::qWait(50);
        // The answer is given in advance because closing a library with a search under way asks a
        // question, and the close doesn't return until it is answered.
        alerts.answer(L"OK");
        // The pool is still held at the close, so the queued files have to be dropped. In the
        // first part they were written first and given up afterwards.
        ASSERT_TRUE(documents().closeDocument(library()));
        settle();
    }
    settle();
    // The library is opened again because the check reads its records, and with no library open
    // there would be none to ask.
    launch({folder / "Test.qmk"});
    alerts.takeTexts();
    EXPECT_EQ(attached(ids), 0) << "nothing attached after the close";
    EXPECT_THAT(attachedFiles(), IsEmpty()) << "files not yet begun are never written";
}

TEST_F(FindFullTextRun, ALinkAddedWhileThePdfIsWrittenIsKept)
{
    const std::vector<RecordId> ids = papers(1);
    // Holds the PDF back after it has arrived, which leaves time to change the record in between.
    HeldPool pool(CTaskThreadQueue::Pool());
    library().messages().Send(StartFindFullText{.records = ListOf(ids)});
    ASSERT_TRUE(WaitFor([&] { return web.requests(FullTextWeb::kPdfs) == 1; }));
    QTest::qWait(50);
    QMRecord record;
    LoadXML(ids[0], record);
    // Changes the stored record after its search began. The PDF must be added to the links the
    // record has when the file is ready; links read at the start of the search would overwrite
    // this one.
    record.SetField(Field::FileAttachments, L"https://elsewhere.example/notes.html");
    StoreXML(*library().getUserDatabase(), ids[0], record, false);
    pool.release();
    ASSERT_TRUE(WaitFor([] { return !running(); }));
    settle();
    const std::string links = TextOf(ids[0], Field::FileAttachments);
    EXPECT_THAT(links, HasSubstr("https://elsewhere.example/notes.html"));
    EXPECT_THAT(links, HasSubstr("Li-2001-Paper 1.pdf"));
    EXPECT_EQ(attachedFiles().size(), 1);
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));
    alerts.takeTexts();
}

// A record deleted while it waits is dropped, and one deleted while it is searched takes nothing; the others'
// run goes on to its end, and nobody is told of the deleted ones.
TEST_F(FindFullTextRun, RecordsDeletedDuringTheRunAreLeftOutAndTheOthersFinish)
{
    // The delay of 100 ms on each reply keeps the run going long enough for records to be deleted
    // in the middle of it.
    web.setReplyDelay(100);
    const std::vector<RecordId> ids = papers(8);
    library().messages().Send(StartFindFullText{.records = ListOf(ids)});
    ASSERT_TRUE(WaitFor([&] { return web.requests(FullTextWeb::kDoi) >= 1; }));
    // Papers are taken in order, so once the first DOI is asked for, the first record is being
    // searched and the last of the eight still waits. The two deletions thus hit the two different
    // cases.
    const RecordId searched = ids.front(), waiting = ids.back();
    ASSERT_EQ(library().getUserDatabase()->DeleteRecords(*ListOf({searched, waiting}), nullptr),
              OVServices::Status::Ok);
    ASSERT_TRUE(WaitFor([] { return !running(); }));
    settle();
    // Papers 2 to 7, the six between the deleted ones.
    EXPECT_EQ(attached({ids.begin() + 1, ids.end() - 1}), 6);
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 6"))
        << "the deleted ones in no group, the searching one gone";
    for (const auto& request : web.asked(FullTextWeb::kDoi))
        EXPECT_NE(request.url.path().toStdString(), "/10.1000/p8") << "the waiting one is never looked for";
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(StartsWith(L"The links service at "))) << "only that";
    // In a new library the papers are numbered from 1 in the order stored, so the waiting record
    // has the number 8, and it must have no entry in the statistics.
    EXPECT_THAT(fullText->tasks().lastSessionStats(), Not(HasSubstr("record-number=\"8\"")));
}

TEST_F(FindFullTextRun, MoreThanTheLimitAsksAndRunsTheFirstOnesPacedPerDomain)
{
    const std::vector<RecordId> ids = papers(300);
    library().selectRecords(*ListOf(ids));
    // Given before the command because the question about the limit comes up while the command
    // runs.
    alerts.answer(L"Continue");
    ASSERT_TRUE(run("references.findFullText"));
    ASSERT_TRUE(WaitFor([] { return !running(); }, 60'000));
    settle();
    const auto texts = alerts.takeTexts();
    // One is the question about the limit, the other the alert of a first run about the links
    // service. A further alert would fail the count.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0], HasSubstr(L"at most 250 references"));

    EXPECT_EQ(attached(ids), 250) << testing::PrintToString(rows());
    EXPECT_EQ(web.requests(FullTextWeb::kDoi), 250);
    EXPECT_EQ(web.requests(FullTextWeb::kPdfs), 250);
    // Checked on the hosts that the papers go through: many records run, but requests to one host
    // don't overlap.
    for (const FullTextWeb::Host host : {FullTextWeb::kDoi, FullTextWeb::kPublisher, FullTextWeb::kPdfs})
        EXPECT_EQ(web.mostOpen(host), 1) << "one request at a time to a domain";
    // The request at index i must be for paper i + 1, which fails if a later record overtakes one
    // that waited longer for the same host.
    for (size_t i = 0; i < web.asked(FullTextWeb::kDoi).size(); ++i)
        ASSERT_EQ(web.asked(FullTextWeb::kDoi)[i].url.path().toStdString(),
                  "/10.1000/p" + std::to_string(i + 1))
            << "a domain takes the records that wait for it in their turn";
}

TEST_F(FindFullTextRun, PausedRecordsWaitAndCancelledOnesAttachNothingMore)
{
    // Slows the replies so that the pause and the cancel below come in the middle of the run.
    web.setReplyDelay(20);
    const std::vector<RecordId> ids = papers(12);
    library().messages().Send(StartFindFullText{.records = ListOf(ids)});
    ASSERT_TRUE(WaitFor([&] { return attached(ids) >= 1; }, 20'000));
    ASSERT_TRUE(run("groups.pauseFindFullText"));
    ASSERT_TRUE(WaitFor([&] { return !fullText->tasks().IsFetching(); }))
        << "what was asked before the pause arrives";
    // Counted only after the fetching has stopped, since requests sent before the pause may still
    // arrive. The wait of 200 ms is ten times the reply's delay, enough for a run that ignored the
    // pause to show itself.
    const int asked = web.requests(FullTextWeb::kDoi) + web.requests(FullTextWeb::kPdfs);
    QTest::qWait(200);
    EXPECT_EQ(web.requests(FullTextWeb::kDoi) + web.requests(FullTextWeb::kPdfs), asked) << "paused";

    // The four that ran may have had their files stored during the pause, and the others wait for them to
    // end: the cancel comes once one of those is under way, asked of the DOI resolver and not yet attached.
    const auto underWay = [&] {
        return std::ranges::any_of(
            web.asked(FullTextWeb::kDoi), [&](const LoopbackHttpServer::Request& asked) {
                // For "/10.1000/p7" the piece after the last "/p" is 7, so the record is the one
                // at index 6. Text that is no number gives 0, which the lower bound drops, and the
                // first four papers are dropped as well.
                const int paper = asked.url.path().section("/p", -1).toInt(); // "/10.1000/p7"
                return paper > 4 && paper <= std::ssize(ids) && attached({ids[paper - 1]}) == 0;
            });
    };
    ASSERT_TRUE(run("groups.resumeFindFullText"));
    ASSERT_TRUE(WaitFor([&] { return attached(ids) >= 4 && underWay(); }, 20'000));
    ASSERT_TRUE(run("references.cancelFindFullText"));
    // Taken right after the cancel, with no events processed in between, so a file attached later
    // makes the second count differ.
    const int done = attached(ids);
    QTest::qWait(300);
    EXPECT_EQ(attached(ids), done) << "nothing attaches after the cancel";
    EXPECT_LT(done, 12);
    EXPECT_FALSE(running());
    // A file stored before the cancel joins its group once the disk has it.
    const std::vector<std::wstring> found{L"Found PDF " + std::to_wstring(done)};
    // The groups may follow a little later than the files, so this waits for the rows instead of
    // comparing them once. It also proves that the searching row has gone.
    EXPECT_TRUE(WaitFor([&] { return rows() == found; }))
        << testing::PrintToString(rows()) << ": no searching group";
    alerts.takeTexts();

    // The session's statistics, and each task's log, say what happened.
    const QString logs = Platform::Folders::applicationData() + "/Quillmark/Logs/Find Full Text/";
    const std::string session = CFileUtils::read(CPath(logs + "Session.xml")).value_or("");
    EXPECT_THAT(session, HasSubstr("<fft-session-stats"));
    EXPECT_THAT(session, HasSubstr(R"(doi-enabled="true")"));
    EXPECT_THAT(session, HasSubstr(R"(result="Found PDF")"));
    EXPECT_THAT(session, HasSubstr(R"(result="Cancelled")"));
    EXPECT_THAT(session, HasSubstr(R"(<sub-download action-type="HTTP Redirect  ")")) << "the DOI's redirect";
    EXPECT_THAT(session, HasSubstr(R"(sig-name="citation_pdf_url")"));
    const std::string task = CFileUtils::read(CPath(logs + "FFTTask_2.log")).value_or("");
    EXPECT_THAT(task, HasSubstr("Task ID:      2\nVersion:      "));
    EXPECT_THAT(task, HasSubstr("Services:     1, 2, 3, 4, 5, 6, \n"));
    std::string downloads;
    // The logs are joined because it isn't fixed which task's record got its PDF before the
    // cancel.
    for (const QString& name : QDir(logs).entryList({"FFTTask_*.log"}))
        downloads += CFileUtils::read(CPath(logs + name)).value_or("");
    EXPECT_THAT(downloads, HasSubstr("\nDownloaded Content: \n%PDF")) << "a PDF that was attached";
}

// Paused before its first record, while the rules load, a run keeps one session until its last record ends.
TEST_F(FindFullTextRun, ARunPausedAtItsStartKeepsItsSessionToTheEnd)
{
    web.setReplyDelay(20);
    const std::vector<RecordId> ids = papers(8);
    library().messages().Send(StartFindFullText{.records = ListOf(ids)});
    // Sent straight after the start, with no events processed between, so the pause meets the run
    // before it has searched a record.
    ASSERT_TRUE(run("groups.pauseFindFullText"));
    // Both halves are needed: before the first request nothing is being fetched yet, and that
    // alone would end the wait too soon.
    ASSERT_TRUE(
        WaitFor([&] { return web.requests(FullTextWeb::kLinks) > 0 && !fullText->tasks().IsFetching(); }));
    settle();
    EXPECT_EQ(attached(ids), 0);

    ASSERT_TRUE(run("groups.resumeFindFullText"));
    ASSERT_TRUE(WaitFor([&] { return attached(ids) >= 1; }, 20'000));
    ASSERT_TRUE(run("references.cancelFindFullText"));
    alerts.takeTexts();
    // The cancelled records appear in the statistics of the last session. Had the pause ended the
    // session, they would belong to none or to another.
    EXPECT_THAT(fullText->tasks().lastSessionStats(), HasSubstr(R"(result="Cancelled")"));
}

TEST_F(FindFullTextRun, APausedLibraryLeavesTheWayToAnother)
{
    web.setReplyDelay(10);
    // Kept as a reference because library() looks up the first document at each call, and a second
    // library is opened below.
    ILibraryWindow& first = library();
    const std::vector<RecordId> mine = papers(12);
    first.messages().Send(StartFindFullText{.records = ListOf(mine)});
    ASSERT_TRUE(run("groups.pauseFindFullText", first.window()));
    ILibraryWindow& other = newLibrary("Other.qmk");
    std::vector<RecordId> theirs;
    // Stored through the other library's database, since the helper papers stores into the first
    // one. The DOIs begin with q, so the requests of the two libraries can be told apart.
    for (int i = 0; i < 6; ++i)
        theirs.push_back(StoreXML(*other.getUserDatabase(), {},
                                  MakeRecord({{Field::Title, L"Other " + std::to_wstring(i)},
                                              {Field::Doi, L"10.1000/q" + std::to_wstring(i)}}),
                                  false));
    other.messages().Send(StartFindFullText{.records = ListOf(theirs)});
    EXPECT_TRUE(WaitFor([&] { return attached(theirs) == 6; }, 20'000)) << "held up by the paused library";
    // The first library was paused before it found anything, so none of its records may have
    // gained a file while the other one ran.
    EXPECT_EQ(attached(mine), 0);

    ASSERT_TRUE(run("groups.resumeFindFullText", first.window()));
    EXPECT_TRUE(WaitFor([&] { return attached(mine) == 12; }, 20'000));
    alerts.takeTexts();
}

TEST_F(FindFullTextRun, ClosingALibraryStopsItsRunAndAnotherFinishes)
{
    web.setReplyDelay(10);
    ILibraryWindow& first = library();
    const std::vector<RecordId> mine = papers(8);
    first.messages().Send(StartFindFullText{.records = ListOf(mine)});
    ILibraryWindow& other = newLibrary("Other.qmk");
    std::vector<RecordId> theirs;
    for (int i = 0; i < 6; ++i)
        theirs.push_back(StoreXML(*other.getUserDatabase(), {},
                                  MakeRecord({{Field::Title, L"Other " + std::to_wstring(i)},
                                              {Field::Doi, L"10.1000/q" + std::to_wstring(i)}}),
                                  false));
    other.messages().Send(StartFindFullText{.records = ListOf(theirs)});
    // Makes sure that the first library's run is well under way before it is closed.
    ASSERT_TRUE(WaitFor([&] { return attached(mine) >= 1; }, 20'000));

    alerts.answer(L"OK");
    ASSERT_TRUE(documents().closeDocument(first));
    // Requests already on their way would otherwise arrive after the count and be taken for new
    // ones of the closed library.
    QTest::qWait(100); // What was asked before the close reaches the server.
    const int asked = web.requests(FullTextWeb::kDoi);
    // The first library is closed, so this now asks the other one, whose run must come to its own
    // end.
    ASSERT_TRUE(WaitFor([] { return !running(); }, 20'000));
    settle();
    EXPECT_EQ(attached(theirs), 6);
    // Starts at the number of requests seen so far, so what is looked at was asked after the
    // close.
    for (size_t i = static_cast<size_t>(asked); i < web.asked(FullTextWeb::kDoi).size(); ++i)
        EXPECT_THAT(web.asked(FullTextWeb::kDoi)[i].url.path().toStdString(), HasSubstr("/q"))
            << "only the other library's records are looked for";
    const auto texts = alerts.takeTexts();
    EXPECT_THAT(texts, testing::Contains(HasSubstr(L"still searching")));
}

} // namespace

namespace {

// The sign-in window's button that ends it as signed in. The test doesn't link the window's shared object, so
// its parts are found by their kind.
QAbstractButton* DoneButton(QDialog& window)
{
    auto* box = window.findChild<QDialogButtonBox*>();
    // Found by its role and not by its text, so a test can check the text separately. Null if the
    // window has no such button.
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    }
    return nullptr;
}

TEST_F(FindFullText, APdfThatNeedsASessionComesAfterSigningIn)
{
    const RecordId id = add({{Field::Title, L"Protected"}, {Field::Doi, L"10.1000/protected-2"}});
    find({id});
    EXPECT_EQ(TextOf(id, Field::FileAttachments), "") << "before signing in";
    // With no sign-in address in the preferences the command has nothing to open and is disabled.
    EXPECT_FALSE(stateOf("references.authenticate").enabled) << "nowhere to sign in";

    Common::Preferences::strFindFullTextAuthenticateUrl =
        QString::fromStdString(web.origin(FullTextWeb::kPdfs) + "/signin");
    // Signs in as a user would: waits for the page, then clicks Done.
    bool signedIn = false;
    // Registered before the command is run, because run doesn't return until the window is closed.
    // The handler works inside that modal window, and a failed ASSERT in it leaves the handler
    // alone, not the test.
    OnNextDialog([&](QDialog& window) {
        ASSERT_TRUE(window.inherits("FindFullTextLoginController"));
        const QUrl pdfs(QString::fromStdString(web.origin(FullTextWeb::kPdfs)));
        // Waits for two things: the page has finished loading, and its cookie has reached the
        // shared jar for the PDF's host. Clicking Done earlier could end the window before the
        // search can use the session.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !window.findChild<QProgressBar*>()->isVisible() &&
                   !QMURL::SharedCookies::jar().cookiesForUrl(pdfs).isEmpty();
        }));
        EXPECT_EQ(window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), nullptr)
            << "no Cancel button from the menu";
        QAbstractButton* done = DoneButton(window);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->text(), "Done");
        signedIn = true;
        done->click();
    });
    ASSERT_TRUE(run("references.authenticate"));
    EXPECT_TRUE(signedIn);

    find({id}, false);
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr(".pdf")) << "after signing in";
    // The record has moved from the group of addresses to that of PDFs, and the emptied row stays
    // with a count of 0.
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1", L"Found URL 0"));
}

TEST_F(FindFullText, ASignInAddressThatIsNoWebPageOpensNothing)
{
    Common::Preferences::strFindFullTextAuthenticateUrl = QString("file:///etc/passwd");
    // The command itself is available and runs, since an address is set. The address is judged
    // only when the command is carried out, and an alert takes the place of the window.
    ASSERT_TRUE(run("references.authenticate"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"is not a web address")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FindFullText, ASignInPageThatCantBeLoadedSaysWhyAndLeavesTheWindowToTheUser)
{
    QTcpServer closed;
    // Listening without naming a port gets a free one from the system. Closing the socket again
    // leaves an address at which, a moment later, nobody answers.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QString("http://127.0.0.1:%1/signin").arg(closed.serverPort());
    closed.close();
    Common::Preferences::strFindFullTextAuthenticateUrl = address;
    std::vector<std::wstring> told;
    OnNextDialog([&](QDialog& window) {
        // The texts are kept inside the condition because taking them empties the list: the call
        // that finds them is the one that must store them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(told = alerts.takeTexts()).empty(); }, 20'000));
        EXPECT_TRUE(window.isVisible()) << "to sign in later, or go on without";
        EXPECT_FALSE(window.findChild<QProgressBar*>()->isVisible());
        // The page didn't load, but the window still has to close by its own button, or run would
        // not return.
        DoneButton(window)->click();
    });
    ASSERT_TRUE(run("references.authenticate"));
    // The reason as a user reads it, where the web engine names it "net::ERR_CONNECTION_REFUSED".
    EXPECT_THAT(told,
                ElementsAre(L"The page " + address.toStdWString() +
                            L" could not be loaded: the server refused the connection.\n\nCheck the address "
                            L"in the Find Full Text preferences, or sign in later."));
}

TEST_F(FindFullText, ASignInWindowThatCantBeLoadedSaysWhyAndSignsNobodyIn)
{
    const QTemporaryDir folder;
    const CPath notAnObject = folder.filePath("Text.bundle");
    // One hundred letters make a file that exists but isn't a shared object. The stream is a
    // temporary, so the file is written and closed at the end of this statement, before it is
    // loaded.
    std::ofstream(notAnObject.native()) << std::string(100, 'x');
    const CPath modules = Platform::Folders::modules();
    // Three stages at which loading can fail: the file is missing, it is no shared object, or it
    // loads but lacks the function that opens the window. The reasons are the dynamic loader's own
    // words, so they show that its message reaches the user.
    const struct {
        CPath path;
        std::wstring reason;
    } cases[] = {
        {modules / L"Missing.bundle", L"No such file or directory"},
        {notAnObject, L"invalid ELF header"},
        {modules / L"QMCore.bundle", L"undefined symbol: FindFullTextLogin"},
    };
    for (const auto& [path, reason] : cases) {
        FindFullTextLoginModule login(path);
        // False means not signed in, the same answer that a caller gets when the user doesn't sign
        // in, so a window that fails to load can't pass for a session.
        EXPECT_FALSE(login.runDlg(L"https://example.org/signin", true, nullptr)) << path.utf8();
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(testing::AllOf(HasSubstr(L"could not be opened"), HasSubstr(path.wide()),
                                               HasSubstr(reason))));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// As root, Qt WebEngine with its sandbox on ended the program, and with it the user's work.
TEST_F(FindFullText, ASignInWindowThatTheWebViewWouldRefuseAsRootSaysSoAndSignsNobodyIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root is refused";
    const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The refusal concerns root with the sandbox on. The variable turns the sandbox off, so it is
    // taken away for the call and set again before the checks.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    FindFullTextLoginModule login;
    const bool signedIn = login.runDlg(L"https://example.org/signin", true, nullptr);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disabled);
    EXPECT_FALSE(signedIn);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"superuser (root)")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FindFullText, TheCommandNeedsSelectedReferencesOfTheLocalLibraryAndASource)
{
    using namespace Common::Preferences;
    const RecordId id = add({{Field::Title, L"Paper"}});
    const auto enabled = [] { return stateOf("references.findFullText", library().window()).enabled; };
    library().selectRecords(*ListOf({}));
    EXPECT_FALSE(enabled()) << "nothing selected";
    library().selectRecords(*ListOf({id}));
    EXPECT_TRUE(enabled());

    // Turns off three of the four sources. OpenURL stays on, but it needs a resolver's address to
    // count as a source.
    for (Common::CPrefBool* source :
         {&bFindFullTextUseCIXLinks, &bFindFullTextUseDOI, &bFindFullTextUsePubMed})
        *source = false;
    strOpenURLPath = QString();
    EXPECT_FALSE(enabled()) << "only OpenURL, without a resolver";
    strOpenURLPath = QString("https://resolver.example/sfx");
    EXPECT_TRUE(enabled());
    bFindFullTextUseOpenURL = false;
    EXPECT_FALSE(enabled()) << "no source";
    // Turned on again so that the refusals that follow are due to the Trash and the online mode,
    // and not to a lack of sources.
    bFindFullTextUseDOI = true;

    ASSERT_TRUE(library().messages().Send(AddToTrash{.records = ListOf({id})}));
    ASSERT_TRUE(groups().selectGroup(kTrashId));
    library().selectRecords(*library().currentRecordList());
    // An empty selection would disable the command too, so the test first makes sure that the
    // trashed record really is selected.
    ASSERT_EQ(library().selectedCount(), 1);
    EXPECT_FALSE(enabled()) << "in the Trash";

    ASSERT_TRUE(groups().changeMode(DisplayMode::Online));
    library().selectRecords(*ListOf(
        {StoreXML(*groups().activeDatabase(), {}, MakeRecord({{Field::Title, L"Found online"}}), false)}));
    EXPECT_FALSE(enabled()) << "the online mode";
}

} // namespace

namespace {

class FindFullTextWithLinks : public FindFullText {
protected:
    // Runs after the base constructor has launched the application, and still before the body of a
    // test, so the service answers from the test's first run on. Runs of these tests therefore
    // pass false to find: there is no alert about the service.
    FindFullTextWithLinks() { web.startLinksService(); }
};

TEST_F(FindFullTextWithLinks, TheLinksServiceAsksForASessionOnceAndItsOpenURLIsRewrittenToThePdf)
{
    Common::Preferences::strOpenURLPath = QString::fromStdString(web.origin(FullTextWeb::kResolver) + "/sfx");
    // The record has only a title, no DOI and no PubMed number, so its PDF can come through the
    // links service and the resolver alone.
    const RecordId id = add({{Field::Title, L"Resolved"}});
    find({id}, false);

    std::vector<std::string> calls;
    for (const auto& request : web.asked(FullTextWeb::kLinks)) {
        const QByteArray& body = request.body;
        // The calls go to the same path and are told apart by an element name in the body. The
        // bracket at the end of each name keeps GetFullText from matching inside
        // GetFullTextSignature.
        calls.push_back(request.url.path().toStdString() + (body.contains("GetFullTextSignature>") ? " rules"
                                                            : body.contains("AuthenticationUrl>") ? " sign in"
                                                            : body.contains("GetFullText>")       ? " links"
                                                            : body.contains("GetOpenURL>")        ? " openurl"
                                                                                                  : ""));
    }
    // The first question for links goes out without a session and leads to signing in, after which
    // the same question is asked again. The OpenURL question that follows doesn't sign in a second
    // time.
    EXPECT_THAT(calls,
                ElementsAre("/wsdl", "/linksservices/1.0/service rules", "/linksservices/1.0/service links",
                            "/linksservices/1.0/service sign in", "/session",
                            "/linksservices/1.0/service links", "/linksservices/1.0/service openurl"));
    ASSERT_EQ(web.requests(FullTextWeb::kResolver), 1);
    EXPECT_THAT(web.asked(FullTextWeb::kResolver).front().url.toString().toStdString(),
                HasSubstr("sfx.response_type=multi_obj_xml"))
        << "rewritten";
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));

    // The rules' task counts two downloads, the description and the rules; the record asks two questions.
    const std::string session = CFileUtils::read(CPath(Platform::Folders::applicationData() +
                                                       "/Quillmark/Logs/Find Full Text/Session.xml"))
                                    .value_or("");
    // Counts the places where the part occurs. Going on from at + 1 would count overlapping ones
    // as well, which these patterns don't have.
    const auto count = [](std::string_view text, std::string_view part) {
        int found = 0;
        for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    };
    // The rules are fetched by the first task, so item 2 is the record's. Splitting the session at
    // this point gives each count to the right task: two downloads before it, one links query and
    // one OpenURL query after it.
    const size_t record = session.find("<record-stats item-id=\"2\"");
    ASSERT_NE(record, std::string::npos);
    const std::string_view rules = std::string_view(session).substr(0, record);
    const std::string_view searched = std::string_view(session).substr(record);
    EXPECT_EQ(count(rules, R"(action-type="Download       ")"), 2);
    EXPECT_EQ(count(rules, "Query"), 0);
    EXPECT_EQ(count(searched, R"(action-type="CIX Links Query")"), 1);
    EXPECT_EQ(count(searched, R"(action-type="OpenURL Query  ")"), 1);
    EXPECT_EQ(count(searched, "<logged-error"), 0) << "an empty list of links is an answer";
}

TEST_F(FindFullTextWithLinks, TheServicesSessionIsKeptForTheCallsThatFollow)
{
    Common::Preferences::strOpenURLPath = QString::fromStdString(web.origin(FullTextWeb::kResolver) + "/sfx");
    // Put into the jar with b before A, so a request that sent the cookies in the order they were
    // set would fail the check on their order below.
    QMURL::SharedCookies::jar().setCookiesFromUrl(
        {QNetworkCookie("b", "2"), QNetworkCookie("A", "1")},
        QUrl(QString::fromStdString(web.origin(FullTextWeb::kLinks))));
    // Two runs, one after the other, so the session begun in the first must still be known in the
    // second.
    find({add({{Field::Title, L"First"}})}, false);
    find({add({{Field::Title, L"Second"}})}, false);
    int sessions = 0, withoutSession = 0;
    for (const auto& request : web.asked(FullTextWeb::kLinks)) {
        sessions += request.url.path() == "/session";
        const bool call = request.body.contains("GetFullText>") || request.body.contains("GetOpenURL>");
        withoutSession += call && !request.head.contains("linkssession=ok");
        // The other calls must carry both cookies in order. If neither is there, both positions
        // are -1 and the comparison fails too.
        if (request.url.path() != "/wsdl" && request.url.path() != "/session")
            EXPECT_LT(request.head.indexOf("A=1"), request.head.indexOf("b=2")) << "by name, in any case";
    }
    EXPECT_EQ(sessions, 1) << "begun once for the process";
    // The first question for links is the one that is answered by asking for a session. Its
    // repetition, the OpenURL question and the whole second run carry the session's cookie.
    EXPECT_EQ(withoutSession, 1) << "only the first question goes without it";
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 2"));
}

TEST_F(FindFullTextWithLinks, AsManyCallsOfTheServiceAsThePoolHasThreadsAllEnd)
{
    // A machine of four cores: the four records' calls of the links service at once.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    // If a call held its thread while waiting for work that needs a thread of the same pool, four
    // calls would use up four threads and none would end. With more threads than calls that
    // wouldn't show.
    pool.setMaxThreadCount(4);
    Common::Preferences::strOpenURLPath = QString::fromStdString(web.origin(FullTextWeb::kResolver) + "/sfx");
    std::vector<RecordId> ids;
    for (const wchar_t* title : {L"One", L"Two", L"Three", L"Four"})
        ids.push_back(add({{Field::Title, title}}));
    find(ids, false);
    // The pool belongs to the whole process. A failed ASSERT inside find returns to this function,
    // so the number is put back in that case as well.
    pool.setMaxThreadCount(threads);
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 4"));
}

TEST_F(FindFullTextWithLinks, AServiceThatTricklesItsAnswersHoldsNoCallBeyondTheReceiveTimeOut)
{
    // Each blank comes well within the time-out of a wait, so that only a bound on the whole call ends it.
    const HostileWeb hostile;
    web.setLinksEndpoint(hostile.address("/trickle?xml=1&every=100"));
    const CPath file = CPath(Platform::Folders::applicationData() + "/Quillmark") / L"Settings.xml";
    std::string settings = CFileUtils::read(file).value_or("");
    // Replacing zero characters inserts the element just before the end of the web settings. If
    // that tag were missing, the position would be npos and replace would throw.
    settings.replace(settings.find("</web>"), 0, "<receive-timeout>1</receive-timeout>");
    ASSERT_TRUE(CFileUtils::write(file, settings));
    // Puts the changed file into force. Without it the time-out written above would not apply to
    // the run.
    CSitePrefs::ReadSettings();

    const RecordId id = add({{Field::Doi, L"10.1000/trickled"}});
    find({id}, false);
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr(".pdf")) << "through the DOI, by the own rules";
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));
    // Each of the two questions is asked once and given up, with no second attempt. The record
    // still gets its PDF because the DOI doesn't depend on the service.
    EXPECT_THAT(hostile.takeRequests(), ElementsAre(HasSubstr("POST /trickle"), HasSubstr("POST /trickle")))
        << "the rules, then the record's links";
}

// A time-out of none bounds neither a wait for the service nor a call as a whole: a service that takes its
// time over each answer is heard out.
TEST_F(FindFullTextWithLinks, ATimeOutOfNoneHearsOutAServiceThatTakesItsTime)
{
    // Each answer takes 1.5 seconds, so a zero read as a limit of no time at all would cut the
    // calls off at once.
    web.setLinksDelay(1500);
    const CPath file = CPath(Platform::Folders::applicationData() + "/Quillmark") / L"Settings.xml";
    std::string settings = CFileUtils::read(file).value_or("");
    settings.replace(settings.find("</web>"), 0, "<receive-timeout>0</receive-timeout>");
    ASSERT_TRUE(CFileUtils::write(file, settings));
    CSitePrefs::ReadSettings();

    Common::Preferences::strOpenURLPath = QString::fromStdString(web.origin(FullTextWeb::kResolver) + "/sfx");
    const RecordId id = add({{Field::Title, L"Resolved"}});
    find({id}, false);
    // The resolver's address is reached only with the service's answer, so this one request proves
    // that the slow answer was waited for.
    EXPECT_EQ(web.requests(FullTextWeb::kResolver), 1) << "the service's OpenURL link";
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));
}

} // namespace

namespace {

// What a client hears of the manager.
struct RecordingSink : IFindFullTextRecSink {
    bool IsPaused() const override { return false; }
    // The comma counts the question and then answers false: no record is handed over, so nothing
    // is searched. Tests with this sink observe how a run begins and ends without any web traffic
    // for records.
    bool OnGetRec(const RecordId&, Record&) override { return ++asked, false; }
    void OnAttachFile(const RecordId&, const std::wstring&, const std::wstring&, FullTextFile, bool,
                      AttachDone) override
    {
    }
    bool OnAttachUrl(const RecordId&, const std::wstring&) override { return false; }
    void OnNotFound(const RecordId&) override {}
    void OnRecComplete(const RecordId&) override {}
    void OnComplete() override { ++completed; }

    int asked = 0;
    // Counts the ends of runs and isn't set back, so a test waits for 1 after its first run and
    // for 2 after its second.
    int completed = 0;
};

TEST_F(FindFullText, RulesThatDontLoadAreToldCompleteTheRunAndAreTriedAgain)
{
    // The loader handed to the tasks holds this by reference, so the same task manager can fail to
    // load its rules in one run and succeed in the next.
    bool loads = false;
    CFindFullTextTasks tasks(
        CFullTextDomainAccessMgr::SystemClock,
        [&](ScrapingRules& rules, const std::string& data) { return loads && rules.Init(data); });
    RecordingSink sink;
    const auto records = ListOf({add({{Field::Title, L"One"}}), add({{Field::Title, L"Two"}})});
    tasks.AddRecords(&sink, *records);
    ASSERT_TRUE(WaitFor([&] { return sink.completed == 1; }));
    settle();
    // Without rules the records aren't even asked for, and yet the client is told that the run is
    // complete. A client that waited for its records would otherwise wait for ever.
    EXPECT_EQ(sink.asked, 0);
    EXPECT_FALSE(tasks.HaveTasksForSink(&sink));
    EXPECT_THAT(alerts.takeTexts(), testing::Contains(HasSubstr(L"could not read its rules")));
    EXPECT_THAT(tasks.lastSessionStats(), HasSubstr("<fft-session-stats")) << "the run ended";

    loads = true;
    tasks.AddRecords(&sink, *records);
    ASSERT_TRUE(WaitFor([&] { return sink.completed == 2; }));
    settle();
    EXPECT_EQ(sink.asked, 2) << "the next run had rules";
    const std::string& stats = tasks.lastSessionStats();
    // The sink refuses both records, so they leave no entry. The one that remains belongs to the
    // task that fetched the rules, and a second would mean that the failed run's entries were
    // carried over.
    size_t blocks = 0;
    for (size_t at = stats.find("<record-stats "); at != std::string::npos;
         at = stats.find("<record-stats ", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 1u) << "its own fetching of the rules, and nothing of the run before";
    alerts.takeTexts();
}

TEST_F(FindFullText, ARunThatTheEndOfTheProgramInterruptsKeepsItsSessionLog)
{
    const QString log = Platform::Folders::applicationData() + "/Quillmark/Logs/Find Full Text/Session.xml";
    // Removes a log that an earlier run may have left, so the one read at the end was written
    // here.
    QFile::remove(log);
    // Declared outside the block so that it outlives the task manager, which still has this
    // client's task when it is destroyed.
    RecordingSink sink;
    {
        CFindFullTextTasks tasks;
        tasks.AddRecords(&sink, *ListOf({add({{Field::Title, L"Interrupted"}})}));
        EXPECT_TRUE(tasks.HaveTasksForSink(&sink)) << "still fetching its rules";
    }
    // The run was cut off by the manager's destruction, so the log must have been written on that
    // way out.
    EXPECT_THAT(CFileUtils::read(CPath(log)).value_or(""), StartsWith("<fft-session-stats "));
}

// A client whose library fails as it is told what wasn't found.
struct FailingSink : RecordingSink {
    bool OnGetRec(const RecordId&, Record& out) override
    {
        ++asked;
        // Hands over a record with a title and nothing else, which the search can't find, so the
        // run is led to OnNotFound, where the failure is waiting.
        out.record = MakeRecord({{Field::Title, L"Nowhere to be found"}});
        return true;
    }
    void OnNotFound(const RecordId&) override
    {
        ++notFound;
        // Thrown from within the manager's own call. An exception that got through to the event
        // loop would end the program, so the manager has to stop it at the step.
        throw std::runtime_error("the library went away");
    }
    void OnRecComplete(const RecordId&) override { ++recordsComplete; }

    int notFound = 0;
    int recordsComplete = 0;
};

// A step that fails ends its own search, the fetching of the rules included, and leaves the runs going.
TEST_F(FindFullText, AStepThatFailsEndsItsSearchAndTheRunsGoOn)
{
    // Counts the loads over the life of the manager. The second one throws, which is still in the
    // first run, so the later runs load their rules without trouble.
    int loads = 0;
    CFindFullTextTasks tasks(CFullTextDomainAccessMgr::SystemClock,
                             [&](ScrapingRules& rules, const std::string& data) {
                                 // The first loads as the run begins, the second what the links service gave.
                                 if (++loads == 2)
                                     throw std::runtime_error("out of memory");
                                 return rules.Init(data);
                             });
    FailingSink sink;
    const auto records = ListOf({add({{Field::Title, L"One"}})});
    tasks.AddRecords(&sink, *records);
    ASSERT_TRUE(WaitFor([&] { return sink.completed == 1; }));
    settle();
    EXPECT_EQ(sink.asked, 0);
    // The exception is reported with the same alert as rules that can't be read, and the records
    // aren't asked for.
    EXPECT_THAT(alerts.takeTexts(), testing::Contains(HasSubstr(L"could not read its rules")));

    tasks.AddRecords(&sink, *records);
    ASSERT_TRUE(WaitFor([&] { return sink.completed == 2; }));
    settle();
    EXPECT_EQ(sink.asked, 1);
    EXPECT_EQ(sink.notFound, 2) << "told again as its search ended, failing again";
    // Both attempts to tell the sink threw, so the call that would report the record as complete
    // isn't reached. The run as a whole is still completed.
    EXPECT_EQ(sink.recordsComplete, 0);
    EXPECT_FALSE(tasks.HaveTasksForSink(&sink));
    EXPECT_THAT(tasks.lastSessionStats(), HasSubstr("<record-stats ")) << "the run ended";

    // A third run on the same manager shows that the failed search left nothing behind that blocks
    // a new one.
    tasks.AddRecords(&sink, *records);
    ASSERT_TRUE(WaitFor([&] { return sink.completed == 3; })) << "and the next";
    alerts.takeTexts();
}

} // namespace

namespace {

using OVServices::FindFullTextSession;
using OVServices::Status;

// What the caller of a session is told.
class SessionEnds final : public CBaseObject<OVServices::IFindFullTextCallback> {
public:
    void OnFindFullTextComplete(Status status, std::string_view statistics) override
    {
        // Copies the statistics, since a string view doesn't own its text and the caller's string
        // may be gone after the call.
        ends.emplace_back(status, std::string(statistics));
    }

    // One entry for each call, in order, and not cleared between the runs of a test. The waits
    // therefore go by the number of entries.
    std::vector<std::pair<Status, std::string>> ends;
};

// Starts runs through the engine's callback interface instead of a message or command. Such a run
// brings settings of its own and reports its end to the shared callback object.
class FindFullTextSessions : public FindFullText {
protected:
    // As the engine asks it, of the window of the test's library.
    Status start(const std::vector<RecordId>& ids, const FindFullTextSession& session,
                 const CPath& libraryPath = {})
    {
        // The library is named by its path. The empty default stands for the library that the
        // fixture opened, and another path lets a test ask for one that isn't open.
        return engine->StartFindFullTextSession(
            (libraryPath.empty() ? folder / "Test.qmk" : libraryPath).utf8(), ListOf(ids), session, told);
    }
    const CFFTSessionSettings& settings() const { return fullText->tasks().settings(); }

    CBasePtr<Quillmark::IUIServicesCallback> engine = CreateInstance<Quillmark::IUIServicesCallbackImp>();
    CBasePtr<SessionEnds> told = CreateInstance<SessionEnds>();
};

TEST_F(FindFullTextSessions, ACallersSettingsHoldUntilItsRunEndsWithTheStatistics)
{
    using namespace Common::Preferences;
    web.startLinksService();
    const std::string server = web.origin(FullTextWeb::kLinks);
    // The site's own server would answer nothing.
    const CPath site = CPath(Platform::Folders::applicationData() + "/Quillmark") / L"Settings.xml";
    const QString siteSettings = QString::fromStdString(CFileUtils::read(site).value_or(std::string()));
    // Points the site's settings at the publisher's host, so if the session's own server were
    // ignored, the requests would show up in the publisher's count below.
    ASSERT_TRUE(
        CFileUtils::write(site, QString(siteSettings)
                                    .replace(QString::fromStdString(server),
                                             QString::fromStdString(web.origin(FullTextWeb::kPublisher)))
                                    .toStdString()));
    // A sign-in address in the preferences, which the session replaces by an empty one. Without
    // that replacement the run would stop to ask the user.
    strFindFullTextAuthenticateUrl = QString::fromStdString(web.origin(FullTextWeb::kPdfs) + "/signin");
    const std::string resolver = web.origin(FullTextWeb::kResolver) + "/sfx";
    const RecordId id = add({{Field::Title, L"Resolved"}, {Field::Doi, L"10.1000/by-doi"}});
    library().selectRecords(*ListOf({id}));

    // The mask says which services the session decides about. DOI is in the mask but not among the
    // services, so it is off. OpenURL is in both, so it is on. PubMed isn't in the mask and keeps
    // the preference.
    ASSERT_EQ(
        start({id}, {.openURLResolver = resolver,
                     .authenticationURL = "",
                     .webServer = server,
                     .searchServices = FindFullTextSession::OpenURL,
                     .searchServicesMask = FindFullTextSession::DOI | FindFullTextSession::OpenURL,
                     .options = FindFullTextSession::ReportStatistics | FindFullTextSession::MultiplePDFs}),
        Status::Ok)
        << "nobody is asked to sign in at the empty address";
    EXPECT_EQ(start({id}, {}), Status::Failed) << "one session at a time";
    EXPECT_FALSE(stateOf("references.findFullText", library().window()).enabled);
    const RecordId imported = add({{Field::Doi, L"10.1000/imported"}});
    // A run that comes from elsewhere while the session lasts. It is sent without an error, but
    // its record isn't searched, as the statistics and the empty file field show.
    library().messages().Send(StartFindFullText{.records = ListOf({imported})});
    EXPECT_FALSE(settings().IsDOIEnabled());
    EXPECT_TRUE(settings().IsOpenURLEnabled());
    EXPECT_TRUE(settings().IsPubMedEnabled()) << "outside the mask";
    EXPECT_TRUE(settings().PermitMultiplePDFs());

    ASSERT_TRUE(WaitFor([&] { return !told->ends.empty(); }));
    settle();
    EXPECT_THAT(alerts.takeTexts(), IsEmpty()) << "the session's server describes itself";
    EXPECT_EQ(web.requests(FullTextWeb::kPublisher), 0);
    EXPECT_EQ(web.requests(FullTextWeb::kDoi), 0);
    EXPECT_EQ(web.requests(FullTextWeb::kResolver), 1) << "the session's resolver";
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr(".pdf"));
    ASSERT_EQ(told->ends.size(), 1u);
    const auto& [status, statistics] = told->ends.front();
    EXPECT_EQ(status, Status::Ok);
    EXPECT_THAT(statistics, StartsWith("<fft-session-stats "));
    for (const std::string& part :
         {std::string("doi-enabled=\"false\""), std::string("openurl-enabled=\"true\""),
          "openurl-resolver=\"" + resolver + "\"", "qmweb-site=\"" + server + "\"",
          std::string("<record-stats ")})
        EXPECT_THAT(statistics, HasSubstr(part));
    // Counts the records' blocks in the statistics. One more than expected would mean that the
    // imported record had been taken into the session.
    size_t records = 0;
    for (size_t at = statistics.find("<record-stats "); at != std::string::npos;
         at = statistics.find("<record-stats ", at + 1))
        ++records;
    EXPECT_EQ(records, 2u) << "the rules' and the record's: an import's run waits for no session";
    EXPECT_EQ(TextOf(imported, Field::FileAttachments), "");

    // The end of the session gives the preferences back: DOI on, a single PDF to a record, the
    // user's sign-in address and the command enabled again.
    EXPECT_FALSE(settings().SessionExists());
    EXPECT_TRUE(settings().IsDOIEnabled()) << "the preferences again";
    EXPECT_FALSE(settings().PermitMultiplePDFs());
    std::wstring signIn;
    EXPECT_TRUE(settings().GetAuthenticationUrl(signIn));
    EXPECT_TRUE(stateOf("references.findFullText", library().window()).enabled);
}

TEST_F(FindFullTextSessions, ARunThatDoesntStartEndsItsSessionAndNoWindowRefusesIt)
{
    // The path matches no open library, so the call is refused before a session begins, and the
    // callback isn't told anything.
    EXPECT_EQ(start({add({{Field::Title, L"Elsewhere"}})}, {}, folder / "Other.qmk"), Status::NoProperty);
    EXPECT_FALSE(settings().SessionExists());
    EXPECT_TRUE(told->ends.empty());

    // Here the library is found but there are no records. The session has already begun, so it
    // must be ended again, and the callback hears of the failure although the caller also gets it
    // as the result.
    EXPECT_EQ(start({}, {.options = FindFullTextSession::ReportStatistics}), Status::Failed);
    EXPECT_FALSE(settings().SessionExists()) << "not left to keep every later run out";
    EXPECT_THAT(told->ends, ElementsAre(std::pair(Status::Failed, std::string()))) << "no run, no statistics";

    // Without asking for the statistics, and then with more than one PDF to a record: a record that both
    // PubMed and the DOI resolver lead to a PDF for.
    const auto pdfs = [](const RecordId& id) {
        // Files are separated by carriage returns, so their number is that of the separators plus
        // one, except that an empty field has none: two files with one separator give 2.
        const std::string files = TextOf(id, Field::FileAttachments);
        return std::ranges::count(files, '\r') + (files.empty() ? 0 : 1);
    };
    // The DOI leads to one PDF, and the accession number with its matching PubMed address leads to
    // another.
    const FieldTexts both = {{Field::Title, L"Twice"},
                             {Field::Doi, L"10.1000/twice"},
                             {Field::AccessionNumber, L"21"},
                             {Field::Url, L"https://www.ncbi.nlm.nih.gov/pubmed/21"}};
    const RecordId once = add(both);
    ASSERT_EQ(start({once}, {}), Status::Ok);
    // The failed start above already left one entry, so this run's end is the second.
    ASSERT_TRUE(WaitFor([&] { return told->ends.size() == 2; }));
    EXPECT_EQ(told->ends.back(), std::pair(Status::Ok, std::string()));
    EXPECT_EQ(pdfs(once), 1);

    // A new record, because the first one has its PDF by now and wouldn't be searched again.
    const RecordId twice = add(both);
    ASSERT_EQ(start({twice}, {.options = FindFullTextSession::MultiplePDFs}), Status::Ok);
    ASSERT_TRUE(WaitFor([&] { return told->ends.size() == 3; }));
    settle();
    alerts.takeTexts();
    EXPECT_EQ(pdfs(twice), 2) << TextOf(twice, Field::FileAttachments);
}

// A record that a session's run finds two PDFs for, and that has room for one more file only: the first is
// attached, the second refused, and the record keeps its PDF as what was found.
TEST_F(FindFullTextSessions, ARecordThatGotAPdfIsFoundSoWhenALaterOneIsRefused)
{
    std::wstring links;
    // Counts from 1 to 44, so the record has 44 links and room for exactly one more below the
    // limit of 45.
    for (int i = 1; i < 45; ++i)
        links +=
            (links.empty() ? L"" : L"\r") + std::wstring(L"https://elsewhere.example/") + std::to_wstring(i);
    const RecordId id = add({{Field::Title, L"Twice"},
                             {Field::Doi, L"10.1000/twice"},
                             {Field::AccessionNumber, L"21"},
                             {Field::Url, L"https://www.ncbi.nlm.nih.gov/pubmed/21"},
                             {Field::FileAttachments, links}});
    ASSERT_EQ(start({id}, {.options = FindFullTextSession::MultiplePDFs}), Status::Ok);
    ASSERT_TRUE(WaitFor([&] { return told->ends.size() == 1; }));
    settle();
    EXPECT_THAT(alerts.takeTexts(), testing::Contains(HasSubstr(L"no more than 45 attached files")));
    EXPECT_EQ(Common::NonEmptyLines(TextOf(id, Field::FileAttachments)).size(), 45u);
    // The refused second PDF must not be treated as a failed search, which would fall back to
    // keeping a landing page in this field.
    EXPECT_EQ(TextOf(id, Field::Url), "https://www.ncbi.nlm.nih.gov/pubmed/21") << "no landing page added";
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));
}

} // namespace
