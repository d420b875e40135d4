/*
 * Exercises the link between the add-in and the desktop application in both directions: calls and
 * document sinks going to the server, and commands, format results and notices of changes coming
 * back to handler(). Most tests have both ends in this process, so they let events run, with
 * qWaitFor() or ping(), before they check what arrived. What the callbacks received is read from
 * the members calls, results and chosenRecords. The last test starts the real program instead and
 * therefore does without the LinkTest fixture.
 */
#include "addin/link/LinkTest.h"

#include "addin/link/CAEDispatchDriver.h"
#include "addin/link/DesktopApplication.h"
#include "addin/link/IServerSink.h"
#include "addin/link/WTServer.h"
#include "addin/messages/Failures.h"
#include "addin/prefs/QMKeyboardPrefs.h"
#include "addin/prefs/QMPrefs.h"
#include "desktop/shell/addin/AddinEvents.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/INotifyChanged.h"

#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

using namespace Automation;
using Link = LinkTest;

namespace {

InkwAEHandler& handler()
{
    return InkwAEHandler::sharedInstance();
}

// Returns when all that the application sent before has been served.
void ping()
{
    // The reply comes behind what was sent earlier on the same link, and processEvents() then runs
    // work that those messages have only queued.
    EXPECT_EQ(Reply(WordProcessorLink()->call(MakeEvent(FourCC(AddinEvent::Ping))).value).result<int>(), 0);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(Link, EachRequestGetsItsOwnResultWhateverHappens)
{
    WT::FormatSpec spec = specOf({{cite(L"Smith, 2000 #1")}}, L"Numbered");
    // Three requests go out without waiting for an answer, numbered 11 to 13 for documents 1 to 3.
    // The middle one names a style that does not exist, which must not disturb its neighbours.
    for (const auto& [document, style] : {std::pair{1, L"Numbered"}, {2, L"Missing"}, {3, L"Numbered"}}) {
        spec.DocID = document, spec.RequestID = 10 + document, spec.Style = style;
        server->FormatBibliography(spec);
    }
    // One that nobody asked for, and one that the application will not live to answer.
    RunningServer()->post(MakeEvent(kFormatResult, WT::FormatResult(), 9, 19, L""));
    ASSERT_TRUE(QTest::qWaitFor([] { return !handler().isAwaitingFormatResult(); }));
    // Nothing is sent for request 14: closing the link has to turn the expectation into an empty
    // result with the same two numbers.
    handler().expectFormatResult({4, 14});
    RunningServer()->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return !handler().isAwaitingFormatResult(); }));

    std::vector<std::array<int, 3>> answers;
    for (const WT::FormatResult& result : results)
        answers.push_back({result.DocID, result.RequestID, int(result.citations.size())});
    // Each entry is document, request and number of citations, so a 0 marks a request that failed.
    // Document 9 is absent because its result was not expected.
    EXPECT_EQ(answers, (decltype(answers){{1, 11, 1}, {2, 12, 0}, {3, 13, 1}, {4, 14, 0}}));
    // The missing style is reported to the user, but the link that closed is not.
    EXPECT_EQ(alerts.takeTexts(), Texts{L"The output style “Missing” could not be read."});
}

TEST_F(Link, CommandRunsEvenIfTheHostNeverComesForwardButNotInsideAnother)
{
    // ShowPreferences arrives while a command is running and is dropped: "preferences" does not
    // turn up in calls later. The "activate" callback just records its name and brings nothing
    // forward, yet "insert" has to follow it.
    commandIsRunning = true;
    SendAE2Addin(AddinEvent::ShowPreferences);
    ping();
    commandIsRunning = false;
    SendAE2Addin(AddinEvent::InsertCitations);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == Texts{L"activate", L"insert"}; }));

    calls.clear();
    // With this off, no "activate" comes before the command.
    QMPrefs::bAutoBringToFront = false;
    const auto document = CreateInstance<TestDocument>();
    // Runs in the middle of SearchLibrary(), when the server asks the document for its citations.
    // ping() makes sure that the command has arrived, and it must be held back, not dropped:
    // "insert" follows once the search has returned.
    document->whileRead = [&] {
        SendAE2Addin(AddinEvent::InsertCitations);
        ping();
        EXPECT_EQ(calls, Texts());
    };
    server->SearchLibrary({L"song"}, document.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == Texts{L"insert"}; }));
}

// Insert Selected Citations carries the records selected when the user gave it: the server cites those for
// the command, whatever is selected by the time the word processor asks, and the selection for any other.
TEST_F(Link, InsertSelectedCitationsCitesTheRecordsSelectedWhenItWasGiven)
{
    QMPrefs::bAutoBringToFront = false;
    library.selectRecords(*ListOf({jones}));
    settle();
    ASSERT_TRUE(run("inkwell.insertSelected"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == Texts{L"insert"}; }));
    library.selectRecords(*ListOf({smith}));
    settle();
    // chosenRecords is what the callback was handed when the command ran, so it still leads to
    // Jönes although Smith is selected now.
    EXPECT_TRUE(server->GetSelectedRefs(chosenRecords) == Citations{cite(L"Jönes, 1999")});
    EXPECT_TRUE(server->GetSelectedRefs() == Citations{cite(L"Smith, 2000 #1")});
}

TEST_F(Link, SinkIsNeitherLeakedNorReleasedTwice)
{
    const auto document = CreateInstance<TestDocument>();
    // AddRef() and Release() cancel out, and Release() returns the count that remains, so this
    // reads the count without changing it. A result of 1 means that the test's own pointer is the
    // last holder.
    const auto references = [&] { return document->AddRef(), document->Release(); };
    const auto link = RunningServer();
    DocumentSinks& sinks = handler().documentSinks();
    {
        // A loan belongs to the link it was made for: the same question gets a null value over
        // another link and the name over its own.
        const DocumentSinks::Loan loan(sinks, document.get(), *link);
        const Event askName = MakeCall(loan.id(), DocumentSinkCall::GetDocName);
        EXPECT_TRUE(sinks.dispatch(askName, *WordProcessorLink()).value.isNull());
        EXPECT_EQ(Reply(sinks.dispatch(askName, *link).value).result<std::wstring>(), L"paper.docx");
        // The other side may repeat its Release, but the loan has a single reference to give up.
        for (int time = 0; time < 3; ++time)
            sinks.dispatch(MakeCall(loan.id(), DocumentSinkCall::Release), *link);
        EXPECT_EQ(references(), 1);
    }
    // The link goes down while the server is reading the document, so the search fails halfway and
    // the reference lent for it must still come back.
    document->whileRead = [&] { link->close(); };
    EXPECT_THROW(server->SearchLibrary({L"song"}, document.get()), COleDispatchException);
    EXPECT_EQ(references(), 1);
}

TEST_F(Link, MalformedCallFailsAndTheServerGoesOn)
{
    // Goes beneath the typed methods of IServer to send what they would not, such as ValidateStyle
    // without its argument or a record set's call addressed to the server. Each has to fail at the
    // caller and leave the server able to answer the call at the end.
    const CAEDispatchDriver driver(RunningServer());
    EXPECT_THROW(driver.invoke(ServerCall{5}), COleDispatchException);
    EXPECT_THROW(driver.invoke(ServerCall::ValidateStyle), COleDispatchException);
    EXPECT_THROW(driver.invoke(ServerCall::EditRefs, WT::RecordID{99}), COleDispatchException);
    EXPECT_THROW(driver.invoke(RecordSetCall::GetCount), COleDispatchException);
    EXPECT_TRUE(server->CanService());
}

// What a handler gave up with goes back to the application in its reply, for it to show.
TEST_F(Link, HandlerThatFailsTellsTheApplicationWhy)
{
    // The text depends on the type thrown: an exception's own words, the number for an int or a
    // short, and a general sentence for other types such as a double. CUserException gives no
    // message, and its reply counts as ok, so there is nothing to show.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw std::runtime_error("The style is locked."); }, "The style is locked."},
        {[] { throw -108; }, "An error occurred. ID = -108"},
        {[] { throw short{-43}; }, "An error occurred. ID = -43"},
        {[] { throw 2.5; }, "An unknown error occurred."},
        {[] { throw CUserException(); }, ""},
    };
    for (const auto& [failure, message] : cases) {
        handler().registerHandlers({.notifyChangedStyles = failure});
        // Dispatched directly to the add-in's endpoint, so that the reply itself can be examined.
        const Platform::EventReply reply = Platform::EventEndpoint::shared().dispatch(
            MakeCall(0, ClientSinkCall::NotifyChangedStyles), *WordProcessorLink());
        EXPECT_EQ(reply.message, message);
        EXPECT_EQ(reply.ok(), message.empty()) << message;
    }
}

TEST_F(Link, HearsOfChangesInTheApplication)
{
    server->CanService();
    QSignalSpy changes(&handler(), &InkwAEHandler::libraryDidChange);
    const auto notices = GetNotifyChangedRecordService();
    ThrowOnError(notices->RecordWasLoaded(jones));
    QMRecord record = RecordOf(jones);
    // The three saves are close enough together to be reported as one, with the year as it stands
    // after the last. The load before them has its own notice, so calls holds two pairs of author
    // and year.
    for (const Field field : {Field::Title, Field::Year, Field::Notes}) {
        record.SetField(field, L"2005");
        StoreXML(*library.getDatabase(), jones, record, false);
        ThrowOnError(notices->RecordWasSaved(jones));
    }
    EXPECT_TRUE(changes.wait());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(calls, (Texts{L"Jönes", L"1999", L"Jönes", L"2005"}));
}

TEST_F(Link, ShortcutsShowInTheApplicationsMenus)
{
    QMKeyboardPrefs::kFormatBibliography.setValue({'B', 0x800, 256});
    // Makes the new shortcut known from the stored preferences, whereas OnChangeSandboxedPrefs()
    // below brings the shortcuts in its argument. The third of those is the one for formatting, so
    // C takes the place of the stored B.
    WT::IServerSink::GetActiveInstance()->OnChangePrefs();
    EXPECT_TRUE(QTest::qWaitFor([] { return stateOf("inkwell.format").shortcut == "Alt+B"; }));
    WT::IServerSink::GetActiveInstance()->OnChangeSandboxedPrefs({{{}, {}, {'C', 0x800}}});
    EXPECT_TRUE(QTest::qWaitFor([] { return stateOf("inkwell.format").shortcut == "Alt+C"; }));
}

// With the real program, as a process of its own.
TEST(DesktopProgram, IsStartedWhenNeededAndItsRecordSetsEndWithIt)
{
    AlertScript alerts;
    EXPECT_FALSE(WT::IServerSink::GetActiveInstance());
    // One path is empty and the other names a program that exits at once without serving. Both
    // attempts end in CUserException after an alert, the second of which names the path.
    EXPECT_THROW(EnsureServerIsRunning(""), CUserException);
    EXPECT_THROW(EnsureServerIsRunning("/bin/false"), CUserException);
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(L"Could not find a copy of “Quillmark R7” to launch.",
                                     testing::EndsWith(L"\r\r/bin/false")));

    const auto server = CreateServer_QM();
    // Answered without starting the program, as the next check shows.
    EXPECT_EQ(server->GetStyleList().size(), 9u);
    EXPECT_FALSE(IsServerRunning());

    TestLibrary library;
    library.add({{Field::Title, L"Song"}});
    // Closed here first, because the other process is about to open the same file.
    library.close();
    server->OpenLibrary(library.path().wide());
    const auto found = server->SearchLibrary({L"song"}, nullptr);
    EXPECT_EQ(found->GetRow(0).Column3, L"Song");

    QSignalSpy shutdowns(&handler(), &InkwAEHandler::quillmarkIsShuttingDown);
    WT::IServerSink::GetActiveInstance()->OnRequestExit();
    EXPECT_TRUE(shutdowns.wait(30'000));
    // A record set that outlived the program fails, and using it does not start the program again,
    // as the last check confirms.
    EXPECT_THROW(found->GetRow(0), COleDispatchException);
    EXPECT_FALSE(IsServerRunning());
}
