/*
 * Checks where the commands on references and groups lead on the web: to pages of a citation index
 * and to a service that suggests journals. The address builder is tested by itself first, as a
 * plain function of a link kind and some records. The other tests launch the application with two
 * stored references, run commands by name in a chosen window, and read back from two scripts what
 * was opened and what the user was told. Taking launches or texts empties the script, so a check
 * sees what happened since the one before.
 */
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/GroupInfo.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "desktop/sync/SyncAccount.h"
#include "desktop/web/CitationIndexLinks.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordExchange.h"
#include "support/AlertScript.h"
#include "support/LaunchScript.h"
#include "support/OnceProgressShows.h"
#include "support/ProgressWindow.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/journals/LoopbackJournalMatching.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QAbstractButton>
#include <QTest>

#include "foundation/text/Utf8.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

QMRecord Record(const wchar_t* accession, const wchar_t* url = L"", const wchar_t* provider = L"")
{
    return MakeRecord(
        {{Field::AccessionNumber, accession}, {Field::Url, url}, {Field::DatabaseProvider, provider}});
}

// The part that every expected address begins with. The base is read from the preferences at the
// call, so the expected texts follow whatever gateway is configured.
std::wstring Gateway()
{
    return Common::Preferences::strLinksGatewayBaseUrl.value() + L"?GWVersion=2&SrcApp=Quillmark";
}

} // namespace

TEST(CitationIndexLinksTest, TheAddressNamesTheIndexEntriesEncodedAndJoinsPubmedOnesAsMedline)
{
    struct Case {
        CitationIndexLink link;
        std::vector<QMRecord> records;
        std::wstring expected; // After the gateway's common part; empty for no address.
    };
    // The first case loses its blanks and the trailing word, and its prefix becomes CXS: "
    // CIX:000123 note" is asked for as CXS:000123. Colon, ampersand and equals sign are encoded,
    // or they would split the query. A report joins its numbers without their prefixes, and takes
    // a record as PubMed's by its address or by the provider NLM; the bare number 777, with
    // neither, yields no address.
    const Case cases[] = {
        {CitationIndexLink::SourceRecord,
         {Record(L"  CIX:000123 note")},
         L"&DestLinkType=record&DestApp=CXS&KeyID=CXS%3A000123"},
        {CitationIndexLink::RelatedRecords,
         {Record(L"CXS:A&B=1")},
         L"&DestLinkType=related&DestApp=CXS&KeyID=CXS%3AA%26B%3D1"},
        {CitationIndexLink::SourceRecord, {Record(L"ISI:000123")}, L""},
        {CitationIndexLink::CitationReport,
         {Record(L"CIXP:1"), Record(L"123456", L"https://www.ncbi.nlm.nih.gov/pubmed/123456"),
          Record(L"CXS:2")},
         L"&DestLinkType=report&DestApp=AL&CXS-ids=1,2&MEDLINE-ids=123456"},
        {CitationIndexLink::CitationReport,
         {Record(L"777", L"", L"NLM")},
         L"&DestLinkType=report&DestApp=AL&MEDLINE-ids=777"},
        {CitationIndexLink::CitationReport, {Record(L"777")}, L""},
    };
    for (const Case& each : cases) {
        const std::wstring address = CitationIndexAddress(each.link, each.records);
        EXPECT_EQ(address, each.expected.empty() ? L"" : Gateway() + each.expected)
            << Common::ToUTF8(each.expected);
    }

    // A long report stops once the address would pass its limit.
    std::vector<QMRecord> many(400, Record(L"CXS:000000000000001"));
    // 400 numbers of 15 digits are 6,000 characters before any separator, so a size below 2,100
    // shows that numbers were left out.
    EXPECT_LT(CitationIndexAddress(CitationIndexLink::CitationReport, many).size(), 2100u);
}

// Both scripts are members, so they are in place before SetUp launches the application and stay
// for the whole test.
class OnlinePagesTest : public ApplicationTest {
protected:
    // Leaves the library window with both references selected, which the first test relies on. A
    // fatal failure here keeps the test body from running.
    void SetUp() override
    {
        m_library = &launchWithLibrary();
        // The second reference has an empty accession number, so the index links have one
        // reference they can name and one they cannot.
        for (const auto& [accession, title] : {std::pair{L"CIX:000123", L"Cells"}, std::pair{L"", L"Stars"}})
            m_ids.push_back(StoreXML(*m_library->getDatabase(), {},
                                     MakeRecord({{Field::Author, L"Smith, Ann"},
                                                 {Field::Title, title},
                                                 {Field::AccessionNumber, accession}}),
                                     false));
        settle();
        ASSERT_TRUE(run("edit.selectAll", m_library->window()));
    }

    ILibraryWindow* m_library = nullptr;
    // In the order of storing: m_ids[0] is the reference with an accession number, m_ids[1] the
    // one without.
    std::vector<RecordId> m_ids;
    LaunchScript launches;
    AlertScript alerts;
};

TEST_F(OnlinePagesTest, TheSelectionLeadsToTheCitationIndexAndAGroupToSuggestedJournals)
{
    // Both references are selected, yet the report names 000123 alone: one without an accession
    // number is passed over as long as another has one.
    EXPECT_TRUE(run("references.createCitationReport", m_library->window()));
    EXPECT_THAT(launches.takeLaunches(),
                ElementsAre(HasSubstr("DestLinkType=report&DestApp=AL&CXS-ids=000123")));

    LoopbackJournalMatching service;
    // The account that the sync panel stores.
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(LoopbackJournalMatching::kUser),
                                                    Common::UTF8ToWide(LoopbackJournalMatching::kPassword)));
    // The group commands are enabled while the groups pane has the keyboard, so the focus has to
    // move there before the run.
    focusGroups(*m_library);
    EXPECT_TRUE(run("groups.venuefit", m_library->window()));
    const std::vector<std::string> requests = service.takeRequests();
    // Asserted rather than expected, since the next check indexes the third request.
    ASSERT_THAT(requests,
                ElementsAre(StartsWith("UserStore.authenticate"), StartsWith("Venuefit.getRequestID"),
                            StartsWith("Venuefit.addCitations")));
    // Stars has no accession number, so the suggestion of journals does not depend on one.
    EXPECT_THAT(requests[2], HasSubstr(R"("title":"Stars")"));
    EXPECT_THAT(launches.takeLaunches(),
                ElementsAre(StartsWith(service.address() + "/recommendjournal?token=token1&req=request2"
                                                           "&partnerApp=Quillmark%20R7&client_id=")));
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());

    // Where nothing opens them, the recommendations are named without the sign-in their address carries.
    launches.refuse();
    // The answer is queued before the command, because the alert opens while the command runs.
    alerts.answer(L"OK");
    EXPECT_TRUE(run("groups.venuefit", m_library->window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::AllOf(HasSubstr(L"/recommendjournal"),
                                                               testing::Not(HasSubstr(L"token")))));
}

TEST_F(OnlinePagesTest, ARefusedSignInIsToldAndOpensNothing)
{
    LoopbackJournalMatching service;
    // Storing succeeds even with a wrong password; the mistake comes to light at the sign-in.
    ASSERT_TRUE(
        Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(LoopbackJournalMatching::kUser), L"wrong"));
    focusGroups(*m_library);
    alerts.answer(L"OK");
    EXPECT_TRUE(run("groups.venuefit", m_library->window()));
    // The refusal ends the run: no request ID is asked for and no citations are sent.
    EXPECT_THAT(service.takeRequests(), ElementsAre(StartsWith("UserStore.authenticate")));
    EXPECT_THAT(launches.takeLaunches(), IsEmpty());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The e-mail address or password is wrong."));
}

// The calls show their steps in a progress window, whose Cancel ends one that the service is slow to answer:
// the run goes no further, and nothing is told or opened.
TEST_F(OnlinePagesTest, ACancelledRequestForJournalsGoesNoFurtherAndTellsNothing)
{
    LoopbackJournalMatching service;
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(LoopbackJournalMatching::kUser),
                                                    Common::UTF8ToWide(LoopbackJournalMatching::kPassword)));
    // The sign-in still goes through; the second call is the one held up, so Cancel arrives while
    // its answer is awaited.
    service.stall("Venuefit.getRequestID", 60);
    // Without a delay the window shows however quickly the calls go, and the handler below depends
    // on its showing.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    // Keeps the handler to one click, and tells at the end that a Cancel button was found at all.
    bool pressed = false;
    const OnceProgressShows cancel(
        [&](QDialog& window) {
            // A button's text may carry an ampersand for its shortcut. text() returns a copy, so
            // removing the ampersand leaves the button as it is.
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
                if (!pressed && button->text().remove('&') == "Cancel") {
                    QTest::mouseClick(button, Qt::LeftButton);
                    pressed = true;
                }
        },
        {.prompt = "Retrieving Account Information..."});
    focusGroups(*m_library);
    EXPECT_TRUE(run("groups.venuefit", m_library->window()));
    EXPECT_TRUE(pressed);
    EXPECT_THAT(service.takeRequests(),
                ElementsAre(StartsWith("UserStore.authenticate"), StartsWith("Venuefit.getRequestID")));
    EXPECT_THAT(launches.takeLaunches(), IsEmpty());
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(OnlinePagesTest, AReferenceWindowInFrontLinksItsOwnRecordAndAReportOfNothingIsTold)
{
    m_library->editReferences(ListOf({m_ids[0]}));
    IReferenceEditors& editors = *m_library->providers().find<IReferenceEditors>();
    QWidget* window = editors.getOpenRefWinCon(m_ids[0])->recordView()->window();
    activate(window);
    // The library's selection moves to the reference without an accession number: a command that
    // went by it, and not by the window in front, would launch nothing and raise an alert.
    m_library->selectRecords(*ListOf({m_ids[1]}));
    settle();

    for (const char* command : {"references.viewSourceRecord", "references.createCitationReport"})
        EXPECT_TRUE(run(command, window)) << command;
    EXPECT_THAT(launches.takeLaunches(),
                ElementsAre(HasSubstr("DestLinkType=record&DestApp=CXS&KeyID=CXS%3A000123"),
                            HasSubstr("DestLinkType=report&DestApp=AL&CXS-ids=000123")));
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    editors.discardEditsOf(*ListOf(m_ids));

    // In the library, the selection has nothing for a report: the user is told, and nothing opens.
    activate(m_library->window());
    m_library->selectRecords(*ListOf({m_ids[1]}));
    settle();
    EXPECT_TRUE(run("references.createCitationReport", m_library->window()));
    EXPECT_THAT(launches.takeLaunches(), IsEmpty());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(wLocalString("IDS_CREATE_CITATION_REPORT_ERROR")));
}

// Validated without reading a record, the links are offered for any of the library's own references out of
// the Trash: one without an accession is told so when chosen, and nothing opens.
TEST_F(OnlinePagesTest, TheSelectionsLinksAreForItsOwnReferencesAndOneWithoutAnAccessionIsTold)
{
    const char* const commands[] = {"references.viewSourceRecord", "references.viewRelatedRecords",
                                    "references.createCitationReport"};
    m_library->selectRecords(*ListOf({m_ids[1]}));
    settle();
    // The report is not among these two, as its alert has a text of its own.
    for (const char* command : {"references.viewSourceRecord", "references.viewRelatedRecords"}) {
        alerts.answer(L"OK");
        EXPECT_TRUE(run(command, m_library->window())) << command;
    }
    EXPECT_THAT(launches.takeLaunches(), IsEmpty());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(wLocalString("IDS_NO_CITATION_INDEX_RECORD"),
                                                wLocalString("IDS_NO_CITATION_INDEX_RECORD")));

    auto& groups = *m_library->providers().find<ILibraryGroups>();
    ASSERT_TRUE(m_library->messages().Send(AddToTrash{.records = ListOf(m_ids)}));
    ASSERT_TRUE(groups.selectGroup(kTrashId));
    ASSERT_TRUE(run("edit.selectAll", m_library->window()));
    // With two references selected, the disabled commands below are due to the Trash and not to an
    // empty selection.
    ASSERT_EQ(m_library->selectedCount(), 2);
    for (const char* command : commands)
        EXPECT_FALSE(stateOf(command, m_library->window()).enabled) << "in the Trash: " << command;
}

TEST_F(OnlinePagesTest, AGroupsPagesAreForThePanesRowWhileItHasReferences)
{
    const char* const commands[] = {"groups.createCitationReport", "groups.venuefit"};
    // The reference list has the keyboard: what the selected references lead to is another command's.
    for (const char* command : commands)
        EXPECT_FALSE(stateOf(command, m_library->window()).enabled) << command;

    focusGroups(*m_library);
    for (const char* command : commands)
        EXPECT_TRUE(stateOf(command, m_library->window()).enabled) << command;

    auto& groups = *m_library->providers().find<ILibraryGroups>();
    ASSERT_TRUE(groups.selectGroup(groups.postGroup(L"Empty", nullptr)));
    // The focus is put on the pane again, so that the group's lack of references is the reason
    // left for the commands being disabled.
    focusGroups(*m_library);
    for (const char* command : commands)
        EXPECT_FALSE(stateOf(command, m_library->window()).enabled) << command;
}
