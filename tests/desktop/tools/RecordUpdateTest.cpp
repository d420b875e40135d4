/*
 * Runs the command that looks for online updates of references against test web services, and
 * checks what it asks, shows and stores. The fixture's open() stores three references and keeps
 * their ids in order: tests expect a review for ids[0] and ids[1], and none for ids[2]. A test
 * selects references, queues a handler for the next dialog and the answers to alerts, and only
 * then runs the command, because dialogs and alerts come up while run() is still working.
 * Afterwards it reads the stored fields, the alert texts and whatever the handlers gathered.
 */
#include "ToolsTest.h"

#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/tools/update/CRecordUpdateController.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/online/TestServices.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

class RecordUpdate : public ApplicationTest {
protected:
    // Launches a library with three references and appends their ids to the shared list, so that
    // it must be called once for each test. It selects nothing: a test has to call select() or
    // displayRecordList() before it runs the command.
    ILibraryWindow& open()
    {
        ILibraryWindow& library = launchWithLibrary();
        web.install();
        // The differences matter to the tests. The first DOI is written as a link and the second
        // bare, and both must be found. Only the second has a year, 1999, which differs from the
        // year of its update, so that filling empty fields can be told from overwriting them.
        const std::vector<QMRecord> records = {
            MakeRecord(
                {{Field::Title, L"Updated article 1"}, {Field::Doi, L"https://doi.org/10.1000/update.1"}},
                RefType::JournalArticle),
            MakeRecord({{Field::Title, L"Updated article 2"},
                        {Field::Year, L"1999"},
                        {Field::Doi, L"10.1000/update.2"}},
                       RefType::JournalArticle),
            MakeRecord({{Field::Title, L"Unknown"}, {Field::Doi, L"10.1000/unknown"}},
                       RefType::JournalArticle),
        };
        for (const QMRecord& record : records)
            ids.push_back(StoreXML(*library.getDatabase(), {}, record, false));
        return library;
    }

    // Shows just the chosen references and selects all of them; the first list is what is shown,
    // the second what is selected.
    void select(ILibraryWindow& library, const std::vector<RecordId>& chosen)
    {
        library.displayRecordList(ListOfIds(chosen), ListOfIds(chosen));
    }

    TestWebServices web;
    std::vector<RecordId> ids;
};

} // namespace

// The text to search by is cut out of the field: "PMID: 123" gives "123", "doi:10.1/x" gives
// "10.1/x", and of two authors, parted by a carriage return, only the first one's last name is
// left.
TEST_F(RecordUpdate, SearchesByTheFieldsAsTheyAreWritten)
{
    const QMRecord record = MakeRecord({{Field::Author, L"Müller, Anna\rLee, K."},
                                        {Field::Year, L"2020"},
                                        {Field::Title, L"A title"},
                                        {Field::AccessionNumber, L"PMID: 123"},
                                        {Field::Doi, L"doi:10.1/x"}});
    launch();
    EXPECT_EQ(SearchTextOf(record, Field::AccessionNumber), L"123");
    EXPECT_EQ(SearchTextOf(record, Field::Doi), L"10.1/x");
    EXPECT_EQ(SearchTextOf(record, Field::Author), L"Müller");
    // In the second check the DOI field isn't blank, but "no doi here" holds no DOI, so the field
    // counts as empty and the record has no source at all.
    EXPECT_EQ(CRecordUpdateController::SourcesFor(record).size(), 5u);
    // Nothing is searched for an empty field.
    EXPECT_EQ(CRecordUpdateController::SourcesFor(MakeRecord({{Field::Doi, L"no doi here"}})).size(), 0u);
}

// The first review's button for empty fields brings up a question about all the remaining
// references. With Yes the second reference is filled the same way and saved without a dialog, so
// the single handler is enough.
TEST_F(RecordUpdate, UpdateEmptyForAllFillsOnlyEmptyFieldsAndAddsNothing)
{
    ILibraryWindow& library = open();
    select(library, {ids[0], ids[1]});
    std::vector<QString> titles;
    OnNextDialog([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle());
        // Nothing has been merged yet, so there is nothing to save; Skip is on because a second
        // reference follows.
        EXPECT_FALSE(dialog.findChild<QPushButton*>("save")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QPushButton*>("skip")->isEnabled());
        dialog.findChild<QPushButton*>("mergeEmpty")->click();
    });
    // Queued before the command runs, as the question comes up inside the handler's click, before
    // run() returns.
    alerts.answer(L"Yes");
    ASSERT_TRUE(run("references.findUpdates", library.window()));

    ASSERT_EQ(titles.size(), 1u) << "the second is merged without asking";
    EXPECT_THAT(titles[0].toStdString(),
                testing::StartsWith("Review Available Updates for Reference 1 of 2 Selected - ["));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"for all remaining references with updates"),
                                                HasSubstr(L"All selected references are up to date.")));
    EXPECT_EQ(library.getDatabase()->GetRecordCount(), 3);
    EXPECT_EQ(TextOf(ids[0], Field::Volume), "1");
    // This reference had no year, so it takes the one of the update; the other keeps its own
    // below.
    EXPECT_EQ(TextOf(ids[0], Field::Year), "2021");
    EXPECT_EQ(TextOf(ids[1], Field::Volume), "2");
    EXPECT_EQ(TextOf(ids[1], Field::Year), "1999") << "not empty, so kept";
    EXPECT_EQ(TextOf(ids[1], Field::Doi), "10.1000/update.2");
}

// A reference window's command takes the window's own reference, which the library's list needn't show, and
// leaves the list and its selection as they were.
TEST_F(RecordUpdate, AReferenceWindowUpdatesItsOwnReference)
{
    ILibraryWindow& library = open();
    library.editReferences(ListOfIds({ids[0]}));
    QWidget* window =
        library.providers().find<IReferenceEditors>()->getOpenRefWinCon(ids[0])->recordView()->window();
    select(library, {ids[2]});
    // The window's reference, ids[0], is left out of the list, and the one selected has no update.
    // Had the command gone by the library's selection, no review would open and the titles would
    // stay empty.
    library.displayRecordList(ListOfIds({ids[1], ids[2]}), ListOfIds({ids[2]}));
    std::vector<QString> titles;
    OnNextDialog([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle());
        // With a single reference there are no remaining ones to ask about, so the only alert of
        // the run is the message at its end.
        dialog.findChild<QPushButton*>("mergeAll")->click();
    });
    ASSERT_TRUE(run("references.findUpdates", window));

    ASSERT_EQ(titles.size(), 1u);
    EXPECT_THAT(titles[0].toStdString(), HasSubstr("Reference 1 of 1"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"All selected references are up to date.")));
    EXPECT_EQ(TextOf(ids[0], Field::Volume), "1");
    EXPECT_EQ(TextOf(ids[2], Field::Title), "Unknown");
    EXPECT_THAT(TextsOf(*library.GetSelectedRecordList(), Field::Title), ElementsAre("Unknown"));

    // The command's state depends on the library's group as well: with the Trash selected it is
    // off, even when asked for from the reference's own window.
    ASSERT_TRUE(library.providers().find<ILibraryGroups>()->selectGroup(kTrashId));
    EXPECT_FALSE(CommandRouter::shared().state("references.findUpdates", window).enabled);
}

// The DOI of the library's reference leads to a paper with another title, first author and year.
TEST_F(RecordUpdate, UpdateAllForAllStillReviewsAnotherPaperOfTheSameDoi)
{
    ILibraryWindow& library = launchWithLibrary();
    web.install();
    // Gives each reference a DOI that has an update, but a title, author and year that don't match
    // it: "Original title 1" has the DOI of "Updated article 1".
    for (const int n : {1, 2})
        ids.push_back(StoreXML(*library.getDatabase(), {},
                               MakeRecord({{Field::Author, L"Original, Alice"},
                                           {Field::Year, L"1999"},
                                           {Field::Title, L"Original title " + std::to_wstring(n)},
                                           {Field::Doi, L"10.1000/update." + std::to_wstring(n)}},
                                          RefType::JournalArticle),
                               false));
    select(library, ids);
    std::vector<QString> reviewed;
    OnNextDialog([&](QDialog& dialog) {
        reviewed.push_back(dialog.windowTitle());
        dialog.findChild<QPushButton*>("mergeAll")->click();
        // A handler serves one dialog, so the one for the second review is queued from within the
        // first.
        OnNextDialog([&](QDialog& next) {
            reviewed.push_back(next.windowTitle());
            next.reject(); // The last has no Skip.
        });
    });
    alerts.answer(L"Yes");
    ASSERT_TRUE(run("references.findUpdates", library.window()));

    // Rejecting the second review cancels the run, which therefore ends without the message that
    // all is up to date.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"for all remaining references with updates")));
    ASSERT_EQ(reviewed.size(), 2u) << "the second reference is reviewed too";
    EXPECT_THAT(reviewed[1].toStdString(), HasSubstr("Reference 2 of 2"));
    EXPECT_EQ(TextOf(ids[0], Field::Title), "Updated article 1") << "taken in the review";
    // Yes for all the remaining references doesn't reach a paper that differs this much: it was
    // only shown, and rejecting it left the fields as they were.
    EXPECT_EQ(TextOf(ids[1], Field::Title), "Original title 2");
    EXPECT_EQ(TextOf(ids[1], Field::Author), "Original, Alice");
}

TEST_F(RecordUpdate, ReturnOnTheSheetLeavesTheMergedFieldsToBeReviewed)
{
    ILibraryWindow& library = open();
    select(library, {ids[0], ids[1]});
    std::vector<std::wstring> sheetButtons;
    // Takes the place of the fixture's alerts while it is in scope. It notes the buttons and
    // returns an empty answer, which stands for pressing Return.
    const ScopedAlertPresenter returnKey([&](const Alert& alert) {
        sheetButtons = alert.buttons;
        return AlertAnswer{}; // The default button.
    });
    int reviewed = 0;
    OnNextDialog([&](QDialog& dialog) {
        ++reviewed;
        // The default answer is No, so the merge applies to this reference alone. Its dialog stays
        // open with the fields filled in, and nothing is stored until Save is pressed.
        dialog.findChild<QPushButton*>("mergeEmpty")->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.findChild<QPushButton*>("mergeEmpty")->isEnabled()) << "nothing left empty";
        // Queued before Save is clicked, since saving leads on to the review of the second
        // reference.
        OnNextDialog([&](QDialog& next) {
            ++reviewed;
            next.reject();
        });
        dialog.findChild<QPushButton*>("save")->click();
    });
    ASSERT_TRUE(run("references.findUpdates", library.window()));

    EXPECT_THAT(sheetButtons, ElementsAre(L"No", L"Yes"));
    EXPECT_EQ(reviewed, 2) << "each reference is reviewed";
    EXPECT_EQ(TextOf(ids[0], Field::Volume), "1");
    EXPECT_EQ(TextOf(ids[1], Field::Volume), "") << "cancelled";
}

// The run's bar has a step for each source of each reference, and says which reference it checks; a run
// that wasn't cancelled ends by saying that all is up to date, also after an update was skipped.
TEST_F(RecordUpdate, ShowsWhichReferenceItChecksAndTellsTheEnd)
{
    ILibraryWindow& library = open();
    // The reference without an update comes first, so the one review that opens belongs to the
    // second and last.
    select(library, {ids[2], ids[0]});
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    QStringList prompts;
    int maximum = 0;
    // Under the bar's window, which shows at once.
    OnNextDialog([](QDialog& dialog) {
        QPushButton* skip = dialog.findChild<QPushButton*>("skip");
        ASSERT_TRUE(skip);
        skip->setEnabled(true); // The last reference's review has no Skip.
        skip->click();
    });
    {
        // Reads the window at the moment it shows, while the first reference is being checked;
        // later the prompt would have moved on. Empty labels are passed over so that the list
        // holds the prompt alone.
        const OnceProgressShows read([&](QDialog& window) {
            for (const QLabel* label : window.findChildren<QLabel*>()) {
                if (!label->text().isEmpty())
                    prompts.push_back(label->text());
            }
            maximum = window.findChild<QProgressBar*>()->maximum();
        });
        ASSERT_TRUE(run("references.findUpdates", library.window()));
    }
    EXPECT_THAT(prompts, ElementsAre("Checking reference 1 of 2 for updates..."));
    // Every source counts as a step, even one that the reference has no field for: these two have
    // just a title and a DOI, yet each adds the full kSources.
    EXPECT_EQ(maximum, 2 * CRecordUpdateController::kSources);
    EXPECT_EQ(TextOf(ids[0], Field::Volume), "") << "skipped";
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"All selected references are up to date.")));
}

TEST_F(RecordUpdate, TellsOnceThatTheDatabasesCouldNotBeReached)
{
    ILibraryWindow& library = open();
    // Answers every request with an error. Both connections below are pointed at it, and it has to
    // outlive the runs in the loop.
    const LoopbackHttpServer down([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Reply{"", "503 Service Unavailable"};
    });
    InstallConnection(
        *ChangedConnection("PubMed (NLM)", {{Quillmark::FilterParameter::Host, down.address("/eutils")}}),
        "PubMed (NLM)");
    InstallConnection(
        *ChangedConnection("CrossRef", {{Quillmark::FilterParameter::Host, down.address("/works")}}),
        "CrossRef");
    // It counts the references that it could not check, one or many.
    for (const auto& [chosen, text] :
         {std::pair{std::vector{ids[1]},
                    L"1 reference could not be checked for updates: the online databases "
                    L"could not be searched."},
          {ids, L"3 references could not be checked for updates"}}) {
        // No dialog handler is queued, as a search that fails has nothing to review. Taking the
        // texts empties the list, so each round sees only its own alert.
        select(library, chosen);
        ASSERT_TRUE(run("references.findUpdates", library.window()));
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(text)))
            << "once for the run, not for each reference";
    }
}
