/*
 * Runs online searches through the library window, mostly against local test servers, from the
 * search pane through the range dialog to the records in the group. The fixture switches to the
 * online mode, in which records go into a temporary library apart from the user's own. A search is
 * started with a script that answers its dialogs; the retrieval goes on after the call returns, so
 * tests wait for it before they count. Other tests pause, cancel or break a retrieval, change
 * modes and favorites, or import PDFs that are described by their DOI. The last one checks the
 * status log alone, without a window.
 */
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/online/COnlineSearchMgr.h"
#include "desktop/search/CSearchController.h"
#include "desktop/shell/library/ImportMessages.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/files/CSystemPath.h"
#include "gateway/RecordExchange.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/online/TestServices.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>

#include <filesystem>

using Parameter = Quillmark::FilterParameter;
using Activity = ISearchSource::Activity;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Fills the enabled text fields of each modal dialog in turn, and presses OK. A dialog that stays open gets
// the next entry; without one it is cancelled.
class DialogScript {
public:
    // The labels of the dialogs that it answered.
    static inline QStringList shown;

    explicit DialogScript(std::vector<QStringList> entries) : m_entries(entries.begin(), entries.end()) {}
    // An entry left over means that a dialog the test counted on didn't come, or closed too early.
    ~DialogScript() { EXPECT_TRUE(m_entries.empty()); }

private:
    // An entry that the dialog refuses leaves it open for the next.
    void answer(QDialog& dialog)
    {
        // Accepting hides the dialog, so one that is still visible has refused its entry. For
        // {"10", "5"}, {"1", "26"}, {"1", "10"} with 25 found, the first two are refused and the
        // third closes the same dialog.
        do {
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                shown.push_back(label->text());
            // A script without entries is therefore how a test cancels the first dialog with a
            // text field.
            if (m_entries.empty())
                return dialog.reject();
            QStringList texts = m_entries.front();
            m_entries.pop_front();
            // An entry needs a text for each enabled field, in the order in which they are found,
            // as taking from an empty list is not allowed. Disabled fields use up none.
            for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
                if (field->isEnabled())
                    field->setText(texts.takeFirst());
            }
            dialog.accept();
        } while (dialog.isVisible());
    }

    // Declared before the handler that reads it, so it is built first and destroyed last.
    std::deque<QStringList> m_entries;
    // The second function limits the script to dialogs with a text field, so others, such as the
    // progress window, are not answered by it.
    const OnEachDialog<QDialog> m_dialogs{[this](QDialog& dialog) { answer(dialog); },
                                          [](QDialog& dialog) { return dialog.findChild<QLineEdit*>(); }};
};

class OnlineSearch : public ApplicationTest {
protected:
    void SetUp() override
    {
        launchWithLibrary();
        web.install();
        // The name is that of a connection already among the favorites, so its group searches the
        // test catalogue from now on. Connections under other names have to be added to the
        // favorites by the test.
        InstallConnection(*catalogue.connection(), "Library of Congress");
        // A fatal failure here keeps the test's body from running, so the tests can rely on the
        // online mode.
        ASSERT_TRUE(run("window.onlineMode"));
    }

    static ILibraryWindow& library() { return *documents().libraryDocuments().front(); }
    static CGroupController& groups() { return *library().providers().find<CGroupController>(); }
    static CSearchController& pane() { return *library().providers().find<CSearchController>(); }
    static ContentFiles& connections()
    {
        return ContentManagerFactory::shared().files(ContentKind::Connection);
    }

    static std::vector<std::wstring> rowNames()
    {
        std::vector<std::wstring> names;
        // The order of the set's items is kept, as finding an id by its name depends on it.
        for (const std::string& id : groups().sets().find(kOnlineSearchSetId)->items())
            names.push_back(groups().findRow(id)->name);
        return names;
    }

    // The place of the name among the rows is the place of its id among the items. An unknown name
    // gives a place one past the last, for which at() throws, so no wrong group is chosen.
    static std::string idOf(const std::wstring& name)
    {
        const auto names = rowNames();
        return groups()
            .sets()
            .find(kOnlineSearchSetId)
            ->items()
            .at(std::ranges::find(names, name) - names.begin());
    }

    // Selects the group, searches for the title and plays the entries into the dialogs that
    // follow. The test catalogue takes a number as the title for the count of records to find:
    // "25" finds 25. A failed assertion leaves only this function, not the test that called it.
    static void start(const std::wstring& connection, const std::wstring& title,
                      std::vector<QStringList> entries, SearchScope scope = SearchScope::Whole)
    {
        ASSERT_TRUE(groups().selectGroup(idOf(connection)));
        SearchSpec spec{{{SearchOp::And, Field::Title, L"Title", SearchOp::Contains, title}}};
        SetScope(spec, scope);
        pane().SetSearchSpec(spec);
        // The script has to be in place before the search, which runs its dialogs before it
        // returns. It ends with this function, and that is when unused entries are reported.
        const DialogScript script(std::move(entries));
        pane().Search();
    }

    // Lets events run until the retrieval is over. Without this the counts would be read while
    // records are still coming in.
    static void finish()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return pane().source().activity() == Activity::Idle; }));
        settle();
    }

    static int countOf(const std::wstring& connection)
    {
        return groups().recordsOf(idOf(connection))->GetCount();
    }

    const std::wstring books = L"Library of Congress", pubMed = L"PubMed (NLM)";
    TestCatalogue catalogue;
    TestWebServices web;
};

TEST_F(OnlineSearch, TheChosenRangeGoesIntoTheGroupAndOnlyCopiesIntoTheLibrary)
{
    // The first range ends before it starts and the second goes past the 25 found, which makes the
    // two alerts. The third brings records 1 to 10.
    start(books, L"25", {{"10", "5"}, {"1", "26"}, {"1", "10"}});
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The through field cannot be smaller than the from field.",
                                                L"Enter an integer between 1 and 25."));
    EXPECT_EQ(pane().source().GetSearchTitle(), L"Online Search - the catalog at the Library of Congress");
    finish();
    EXPECT_EQ(countOf(books), 10);
    EXPECT_EQ(library().shownCount(), 10);
    // The ten records are in the temporary library, and the user's own is still empty.
    EXPECT_EQ(library().getUserDatabase()->GetRecordCount(), 0);

    // Both ends count, so 4 to 6 makes three records. They take the place of the ten from the
    // search before.
    start(books, L"25", {{"4", "6"}});
    finish();
    EXPECT_EQ(library().shownCount(), 3);
    EXPECT_EQ(library().getDatabase()->GetRecordCount(), 3);

    // This scope searches among the three records shown. The server isn't asked, so there is no
    // range to enter and no retrieval to wait for.
    start(books, L"Puget", {}, SearchScope::Showing);
    ASSERT_EQ(library().shownCount(), 1);
    library().selectRecords(*library().currentRecordList());
    EXPECT_TRUE(run("references.copyToLocalLibrary", library().window()));
    EXPECT_TRUE(run("window.localMode", library().window()));
    EXPECT_THAT(TextsOf(*library().currentRecordList(), Field::Title), ElementsAre(HasSubstr("Puget")));
    EXPECT_FALSE(stateOf("references.copyToLocalLibrary", library().window()).enabled);
}

TEST_F(OnlineSearch, WhatIsFoundIsCountedNothingFoundIsSaidAndCancelIsSilent)
{
    start(books, L"0", {});
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"No matching")));
    // The list is static and keeps the labels of earlier scripts, even those of other tests, so it
    // is emptied before it is checked.
    DialogScript::shown.clear();
    start(books, L"1", {});
    start(books, L"12000", {});
    EXPECT_TRUE(DialogScript::shown.contains("Found 1 reference."));
    EXPECT_TRUE(DialogScript::shown.contains("Found 12,000 references."));
    start(books, L"5", {});
    // Cancelling the range dialog must leave no retrieval behind and no record in the group.
    EXPECT_EQ(pane().source().activity(), Activity::Idle);
    EXPECT_EQ(countOf(books), 0);
}

TEST_F(OnlineSearch, CancelWhileASilentCatalogueIsSearchedAsksNothingAndSaysNothing)
{
    // It takes connections but sends nothing, so the search would wait for an answer until it is
    // cancelled.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    InstallConnection(*catalogue.connection({{Parameter::Port, std::to_string(silent.serverPort())}}),
                      "Silent");
    connections().addToFavorites("Silent");
    // Without a delay the progress window shows at once, and the test needn't wait for it.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    bool pressed = false;
    // Set up before the search starts, because the call that starts it doesn't return until the
    // search is cancelled.
    const OnceProgressShows cancel(
        [&](QDialog& progress) {
            // The ampersand that marks the shortcut is taken out before comparing. The comma
            // expression clicks and yields true, and once that is noted no further button is
            // clicked.
            for (QAbstractButton* button : progress.findChildren<QAbstractButton*>())
                pressed = pressed || (button->text().remove('&') == "Cancel" && (button->click(), true));
        },
        {.withKeyboard = true});
    start(L"Silent", L"3", {});
    EXPECT_TRUE(pressed);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(pane().source().activity(), Activity::Idle);
}

TEST_F(OnlineSearch, ALoginIsAskedForOnceAndLoggedNowhere)
{
    InstallConnection(*catalogue.connection({{Parameter::UseUserId, "1"}, {Parameter::UsePassword, "1"}}),
                      "Members");
    connections().addToFavorites("Members");
    // With no entries the login is cancelled, and the catalogue's log shows that no session was
    // begun without it.
    start(L"Members", L"3", {});
    EXPECT_THAT(catalogue.log(), Not(HasSubstr("Init")));
    // The first entry answers the login and the second the range. The next search gets an entry
    // for the range alone, so a second question about the login would use it up and fail.
    start(L"Members", L"3", {{"ann", "sesame"}, {"1", "3"}});
    finish();
    start(L"Members", L"2", {{"1", "2"}});
    finish();
    EXPECT_THAT(catalogue.log(), HasSubstr("idPass ann"));
    const std::string log = ContentsOf(ApplicationSupportFolder() / "Connection.log");
    // The literal is in two parts because a hex escape takes in every hex digit that follows, and
    // the C of "Connecting" is one.
    EXPECT_THAT(log, testing::StartsWith("\xEF\xBB\xBF"
                                         "Connecting"));
    EXPECT_THAT(log, Not(HasSubstr("sesame")));
    namespace fs = std::filesystem;
    // The mask leaves the read, write and execute bits of owner, group and others, so special bits
    // don't affect the comparison.
    EXPECT_EQ(fs::status((ApplicationSupportFolder() / "Connection.log").native()).permissions() &
                  fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "what was searched for is the user's alone";
}

TEST_F(OnlineSearch, ARetrievalPausesResumesAndOutlivesAnothersFailure)
{
    // Only the requests that fetch records fail. Searching and counting still work, so the range
    // dialog comes and the error falls into the retrieval.
    LoopbackHttpServer broken([](const auto& request) {
        return request.url.path().contains("efetch") ? LoopbackHttpServer::Reply{"", "500 Broken"}
                                                     : TestWebServices::Answer(request);
    });
    InstallConnection(*ChangedConnection("PubMed (NLM)", {{Parameter::Host, broken.address("/eutils")}}),
                      "Broken");
    connections().addToFavorites("Broken");

    start(pubMed, L"x", {{"1", "120"}});
    pane().OnPauseResume();
    // Events run during this wait, so records would come in if the pause didn't hold. The count of
    // zero shows that it does.
    QTest::qWait(600);
    EXPECT_EQ(pane().source().activity(), Activity::Paused);
    EXPECT_EQ(countOf(pubMed), 0);
    pane().OnPauseResume();
    // Starts while the first retrieval is still on its way. The failure of this one gives a single
    // alert, and the other still brings all its 120 records.
    start(L"Broken", L"x", {{"1", "5"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return countOf(pubMed) == 120; }));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"500 Broken")));
}

TEST_F(OnlineSearch, TheIntegratedModeAsksBeforeDiscardingAndThenFillsTheLibrary)
{
    start(pubMed, L"x", {{"1", "2"}});
    finish();
    // Kept now, because after the change of mode the library in use is another one.
    const CPath temporary = library().getDatabase()->GetPath();
    library().editReferences(library().currentRecordList());
    // No answer is queued, so the question isn't agreed to: the mode stays as it is, and so do the
    // two records.
    EXPECT_FALSE(groups().changeMode(DisplayMode::Integrated));
    EXPECT_EQ(countOf(pubMed), 2);

    alerts.answer(L"OK");
    EXPECT_TRUE(groups().changeMode(DisplayMode::Integrated));
    // The texts weren't taken after the refused attempt, so its question is listed along with that
    // of the second.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Discard"), HasSubstr(L"Discard")));
    // The one window left is the library's; the editor of a record that is discarded has to close
    // with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !temporary.exists() && AppWindow::openWindows().size() == 1; }));
    EXPECT_EQ(groups().currentGroup().name, pubMed);

    // In this mode records go straight into the user's library. Finding the same three again adds
    // them again, 3 and then 6, while the group shows only those of the latest search.
    for (const int expected : {3, 6}) {
        start(pubMed, L"x", {{"1", "3"}});
        finish();
        EXPECT_EQ(countOf(pubMed), 3);
        EXPECT_EQ(library().getUserDatabase()->GetRecordCount(), expected);
    }
}

TEST_F(OnlineSearch, AReferenceOfTheUsersCanStillBeSavedInTheOnlineMode)
{
    ASSERT_TRUE(run("window.localMode"));
    const RecordId id =
        StoreXML(*library().getUserDatabase(), {}, MakeRecord({{Field::Title, L"Mine"}}), false);
    library().editReferences(ListOf({id}));
    // The editor stays open while the library in use changes to the temporary one. Saving must
    // still reach the user's library, where the record came from.
    ASSERT_TRUE(groups().changeMode(DisplayMode::Online));
    QWidget* editor = AppWindow::openWindows().back();
    activate(editor);
    QTest::keyClicks(editor->focusWidget(), "Li");
    EXPECT_TRUE(run("file.save", editor));
    EXPECT_EQ(TextOf(id, Field::Author), "Li");
}

TEST_F(OnlineSearch, TheLibraryOpenedAgainShowsItsOwnReferences)
{
    ASSERT_EQ(groups().getMode(), DisplayMode::Online);
    const CPath path = library().getUserDatabase()->GetPath();
    // The file is open already, so the same library is returned and not a second one, and it
    // leaves the online mode.
    EXPECT_EQ(documents().openDocumentWithContentsOfFile(path), &library());
    EXPECT_EQ(groups().getMode(), DisplayMode::Local);
    EXPECT_EQ(library().getDatabase()->GetPath(), path);
}

TEST_F(OnlineSearch, TheTemporaryLibraryGoesOnlyWhenTheWindowReallyCloses)
{
    start(pubMed, L"x", {{"1", "120"}});
    const CPath temporary = library().getDatabase()->GetPath();
    {
        // The listener is tied to this object. When the block ends the objection ends with it, and
        // the second attempt to close goes through.
        QObject objector;
        library().messages().Listen<LibraryMayClose>(&objector,
                                                     [](auto& question) { question.refused = true; });
        library().window()->close();
        // Records that still arrive after the refusal show that trying to close has neither
        // stopped the retrieval nor removed its library.
        EXPECT_TRUE(QTest::qWaitFor([&] { return countOf(pubMed) > 0; }));
    }
    library().window()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !temporary.exists(); }));
}

TEST_F(OnlineSearch, GroupsFollowTheFavoritesEvenOneThatCannotBeRead)
{
    EXPECT_THAT(rowNames(), ElementsAre(books, pubMed, L"more..."));
    connections().addToFavorites("Cixplore Main Collection (Kendal)");
    // Such a connection still gets a group, and the reason is given only when it is searched.
    start(L"Cixplore Main Collection (Kendal)", L"x", {});
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"names no server")));

    start(pubMed, L"x", {{"1", "120"}});
    // The group is deleted during its retrieval, which also takes its connection out of the
    // favorites. The "more..." row is no connection's and can't be deleted.
    EXPECT_TRUE(groups().deleteGroup(idOf(pubMed)));
    EXPECT_FALSE(groups().deleteGroup("more..."));
    EXPECT_FALSE(connections().getFavorites().contains("PubMed (NLM)"));
    connections().setFavorites({"CrossRef"});
    EXPECT_THAT(rowNames(), ElementsAre(L"CrossRef", L"more..."));
    QTest::qWait(400); // The retrieval of the group that went stores nothing, given the time it took.
    EXPECT_EQ(library().getDatabase()->GetRecordCount(), 0);
}

TEST_F(OnlineSearch, TheStatusWindowShowsWhatHappenedWhileItWasClosed)
{
    const auto text = [] {
        return AppWindow::openWindows().back()->findChild<QPlainTextEdit*>()->toPlainText();
    };
    for (const auto& [count, found] :
         {std::pair{L"1", "Found 1 reference."}, {L"8", "Found 8 references."}}) {
        // Cancelled at the range dialog, which is enough for the count to be reported while the
        // status window is closed.
        start(books, count, {});
        ASSERT_TRUE(run("window.connectionStatus", library().window()));
        EXPECT_TRUE(text().endsWith(QString(found) + '\n'));
        EXPECT_EQ(stateOf("window.connectionStatus", library().window()).title, "Hide &Connection Status");
        // The same command closes the window again, so the second round also starts with it closed
        // and has to show what it missed.
        ASSERT_TRUE(run("window.connectionStatus", library().window()));
    }
}

TEST_F(OnlineSearch, AnImportedPdfIsDescribedByTheFirstSourceWithOneRecordForItsDoi)
{
    ASSERT_TRUE(run("window.localMode"));
    // PubMed describes the first DOI, a later source the second, and none the third, which leaves
    // the file's name in angle brackets as the title.
    const std::pair<std::string, const char*> cases[] = {
        {TestWebServices::kPubMedDoi, "Article 1"},
        {TestWebServices::kAmbiguousDoi, "On E. coli & friends: A survey"},
        {"10.1000/unknown", "<paper.pdf>"},
    };
    for (const auto& [doi, title] : cases) {
        const CPath file = folder.write("paper.pdf", TestPdf{.pages = {"doi:" + doi}}.bytes());
        // The list is checked right after sending, so the import, with its questions to the
        // sources, has to be over when the call returns.
        library().messages().Send(ImportRequest{.spec = {Quillmark::ImportOption::Pdf, file}});
        EXPECT_THAT(TextsOf(*library().currentRecordList(), Field::Title), ElementsAre(title));
        EXPECT_THAT(TextsOf(*library().currentRecordList(), Field::FileAttachments),
                    ElementsAre(HasSubstr("paper")));
    }
}

// A source that answers a DOI with another paper's record, as a broken or hostile one may, describes nothing:
// the next is asked, and the PDF comes in by itself where none has it. It came in as that paper.
TEST_F(OnlineSearch, AnImportedPdfIsNotDescribedByARecordOfAnotherDoi)
{
    ASSERT_TRUE(run("window.localMode"));
    LoopbackHttpServer other([](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply = TestWebServices::Answer(request);
        // Only a reply that holds this DOI is changed. Everything else passes through as it was.
        reply.body.replace("10.1000/article.1 [doi]", "10.1000/another.1 [doi]");
        return reply;
    });
    // Installed under the name it was made from, it takes PubMed's place among the sources asked
    // about a DOI.
    InstallConnection(*ChangedConnection("PubMed (NLM)", {{Parameter::Host, other.address("/eutils")}}),
                      "PubMed (NLM)");
    const std::pair<std::string, const char*> cases[] = {
        {TestWebServices::kPubMedDoi, "<paper.pdf>"},
        {TestWebServices::kAmbiguousDoi, "On E. coli & friends: A survey"},
    };
    for (const auto& [doi, title] : cases) {
        const CPath file = folder.write("paper.pdf", TestPdf{.pages = {"doi:" + doi}}.bytes());
        library().messages().Send(ImportRequest{.spec = {Quillmark::ImportOption::Pdf, file}});
        EXPECT_THAT(TextsOf(*library().currentRecordList(), Field::Title), ElementsAre(title)) << doi;
    }
    EXPECT_EQ(other.requests.size(), 3u) << "PubMed was asked for each";
}

TEST(OnlineSearchManager, KeepsOnlyTheLastWholeLinesOfRecords)
{
    COnlineSearchMgr manager;
    // The records come to 10 + 1 + 29990 = 30001 characters, which is over their limit. The first
    // line no longer fits whole, so all of it goes and the 29990 after the line break stay. The
    // status has its own, larger limit and keeps its 40000.
    manager.Write({.status = std::string(40000, 's'),
                   .records = std::string(10, 'a') + '\r' + std::string(29990, 'b')});
    EXPECT_EQ(manager.GetStatus(COnlineSearchMgr::StatusType::Records), std::wstring(29990, L'b'));
    EXPECT_EQ(manager.GetStatus(COnlineSearchMgr::StatusType::Connection).size(), 40000);
}

} // namespace
