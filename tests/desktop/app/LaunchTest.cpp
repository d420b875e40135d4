/*
 * Runs the application's launch and quit inside the test process and compares the steps that the
 * recording feature noted with the order they must have. The launch tests cover which libraries
 * open, which preferences and files are put in place, and how a second process hands over its
 * files. The quit tests cover who is asked, in what order libraries close, and what holds a quit
 * back. Steps gather in one list until takeSteps empties it, so a test calls that just before the
 * part it wants to examine. Tests of a termination signal run the real event loop, under a timer
 * that fails them if the request is lost.
 */
#include "desktop/app/ShellTest.h"
#include "desktop/app/engine/EngineLink.h"
#include "desktop/app/startup/UserFiles.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/process/SingleInstance.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandRouter.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <optional>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Launch = ShellTest;
using Quit = ShellTest;

TEST_F(Launch, FirstMakesTheDefaultLibraryAndLaterOpensTheLastOne)
{
    launch();
    EXPECT_THAT(takeSteps(),
                ElementsAre("initialize", "start", "attach My Quillmark Library.qmk", "didFinishLaunching"));
    EXPECT_TRUE((CSystemPath(CSystemPath::user_documents) / "My Quillmark Library.qmk").exists());

    // Other.qmk is made last but Thesis.qmk is activated last, and the next launch opens
    // Thesis.qmk: what counts is which library was last in front, not which was last opened.
    ILibraryWindow& thesis = newLibrary("Thesis.qmk");
    newLibrary("Other.qmk");
    activate(thesis.window());
    launch();
    EXPECT_THAT(openNames(), ElementsAre("Thesis.qmk"));

    // A file given at launch takes the place of the last library; it isn't opened beside it.
    launch({folder / "Other.qmk"});
    EXPECT_THAT(openNames(), ElementsAre("Other.qmk"));
}

TEST_F(Launch, FollowsThePreferenceForWhatToOpen)
{
    launchWithLibrary("A.qmk");
    newLibrary("B.qmk");
    PreferenceDomain::application().setValue(
        "DefaultLibraries", QStringList{(folder / "A.qmk").qstring(), (folder / "B.qmk").qstring()});
    // Used by the case with action 2, which asks for a library with a panel.
    filePanels.answer(folder / "A.qmk");

    // Action 1 opens the stored default libraries, named here in the reverse of the stored order;
    // 2 opens what the panel answers; 3 opens none.
    const std::pair<int, QStringList> cases[] = {{1, {"B.qmk", "A.qmk"}}, {2, {"A.qmk"}}, {3, {}}};
    for (const auto& [action, names] : cases) {
        Common::Preferences::iLastSelectedLibraryAction = action;
        launch();
        EXPECT_EQ(openNames(), names) << action;
    }
    // Follows from the last case: with no library open, the start window alone is left.
    ASSERT_EQ(AppWindow::openWindows().size(), 1u);
    EXPECT_EQ(AppWindow::openWindows()[0]->windowTitle(), "Quillmark");
}

TEST_F(Launch, StoresOnlyTheDefaultsThatAreMissing)
{
    // Stored before the launch, so it must survive as "0", while its neighbour, which isn't
    // stored, gets "1".
    PreferenceDomain::application().setValue("termsUpdateDuringDataEntry", "0");
    launch();
    EXPECT_EQ(PreferenceDomain::application().value("termsUpdateDuringDataEntry"), "0");
    EXPECT_EQ(PreferenceDomain::application().value("termsUpdateDuringImportRefs"), "1");
    EXPECT_EQ(PreferenceDomain::application().value("testColour"), "green");
    // The recording feature offers a default for this one too, yet the launch must not store it.
    EXPECT_FALSE(PreferenceDomain::application().value("displayFields.v16").isValid());
}

TEST_F(Launch, TakesOverTheEarlierVersionsPreferencesOnce)
{
    PreferenceDomain& earlier = PreferenceDomain::named("com.MarlowLabs.Quillmark");
    PreferenceDomain& ours = PreferenceDomain::application();
    earlier.setValues({{"testColour", "red"}, {"displayFields.v16", "4"}});
    // The earlier preferences are taken over only while ours have no file yet.
    QFile::remove(ours.file());
    launch();
    EXPECT_EQ(ours.value("testColour"), "red");
    EXPECT_EQ(ours.value("displayFields.v16"), "4");

    // If the earlier preferences were read again, this would come back as "red". It gets the
    // default "green", so the second launch took nothing over.
    ours.remove("testColour");
    launch();
    EXPECT_EQ(ours.value("testColour"), "green");
    // Leaves nothing behind for the launch of a later test to take over.
    earlier.clear();
}

TEST_F(Launch, BacksUpTheReferenceTypesOnce)
{
    const CPath table = ApplicationSupportFolder() / "RefTypeTable.xml";
    for (const char* text : {"first", "second"}) {
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the backup reads it.
        std::ofstream(table.native()) << text;
        BackUpReferenceTypeTable();
    }
    // Removes the made-up table, which is no valid one, from the folder that other tests use too.
    // The backup must still hold "first", as the second call may not overwrite it.
    std::filesystem::remove(table.native());
    EXPECT_EQ(ContentsOf(ApplicationSupportFolder() / "RefTypeTable.OLD.xml"), "first");
}

TEST_F(Launch, RestoresADefaultFileThatTheUserChanged)
{
    folder.write("QMDefaultStyle.qms", "shipped");
    const CPath copy = ApplicationSupportFolder() / "QMDefaultStyle.qms";
    // The whole folder goes, so the first refresh has to make it again as well as the file.
    std::filesystem::remove_all(ApplicationSupportFolder().native());
    RefreshDefaultContentFiles(folder.path());
    EXPECT_EQ(ContentsOf(copy), "shipped");

    std::ofstream(copy.native()) << "edited";
    // Dates the edited copy a minute ahead, so that it is certainly newer than the shipped file.
    // Being newer must not save it from being replaced.
    SetFileTime(copy, std::chrono::system_clock::now() + std::chrono::minutes(1));
    RefreshDefaultContentFiles(folder.path());
    EXPECT_EQ(ContentsOf(copy), "shipped");
}

TEST_F(Launch, SaysWhichEngineItCouldNotLoad)
{
    const CPath engine = folder.write("QMCore.bundle", "not a program");
    // The engine in use is put aside for the attempt and bound again before the alerts are
    // checked. The check between them is an EXPECT, as an ASSERT would return with no engine
    // bound.
    OVServices::IRequest* const bound = GetRequest();
    SetRequest(nullptr);
    EXPECT_FALSE(EngineLink::Open(engine));
    SetRequest(bound);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"Unable to load: " + engine.wide())));
}

TEST_F(Launch, ASecondOneHandsItsFilesOverAndTheyWaitWhileWeAreBusy)
{
    ILibraryWindow& library = launchWithLibrary("Handed.qmk");
    EXPECT_TRUE(documents().closeDocument(library));
    // False means that no other instance took over. From here on this process is the one that the
    // second finds.
    ASSERT_FALSE(HandOverToRunningInstance(Platform::kDesktopProgram, {}));
    {
        const CommandRouter::HoldBack operation;
        QProcess second;
        // The second gets a bare file name, which has to be resolved against its own working
        // directory and not ours.
        second.setWorkingDirectory(folder.path().qstring());
        second.start(Platform::Folders::programs() + "/quillmark", {"Handed.qmk"});
        // Waits with events being served, because this process must answer the second one.
        // QProcess::waitForFinished would block it, and neither could go on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60'000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_THAT(openNames(), IsEmpty());
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return openNames() == QStringList{"Handed.qmk"}; }));
}

namespace {

// Asked to end while it starts, as when the session ends meanwhile: heard before the program's loop runs.
class EndingWhileLaunching : public ShellTest {
protected:
    FeatureList createFeatures() override
    {
        struct Asking : Feature {
            void start() override
            {
                // The signal is raised on this thread, and processEvents then lets the application
                // hear of it while QApplication::exec has yet to start.
                std::raise(SIGTERM);
                QApplication::processEvents();
            }
        };
        FeatureList features = ShellTest::createFeatures();
        features.push_back(std::make_unique<Asking>());
        return features;
    }
};

} // namespace

TEST_F(EndingWhileLaunching, EndsOnceTheProgramsLoopRunsAskingNobody)
{
    launchWithLibrary();
    // Without this guard a lost request would leave exec running for ever. Here it becomes a
    // failure after a minute.
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, [] {
        ADD_FAILURE() << "The request to end was lost.";
        QApplication::exit();
    });
    stillRunning.start(60'000);
    takeSteps();
    QApplication::exec();
    end();
    // No "ask" and no "canQuit" among the steps: a request by signal closes the libraries without
    // a question.
    EXPECT_THAT(takeSteps(), ElementsAre("close Test.qmk", "willQuit"));
}

namespace {

// Asked to end as the launch's last steps wait in a loop of their own, as a dialog's, before the program's
// loop runs: the request ends that loop, which the program's, starting anew, would forget.
class EndingAsLaunchingEnds : public ShellTest {
protected:
    FeatureList createFeatures() override
    {
        struct Waiting : Feature {
            void didFinishLaunching() override
            {
                QEventLoop waiting;
                QTimer answer;
                answer.setSingleShot(true);
                // Stands for the user's answer to a dialog, and ends the wait after 30 seconds if
                // nothing else does.
                QObject::connect(&answer, &QTimer::timeout, &waiting, &QEventLoop::quit);
                answer.start(30'000);
                std::raise(SIGTERM);
                waiting.exec();
                // A timer still active means that the request ended the loop; had the time run
                // out, the single shot would be spent.
                EXPECT_TRUE(answer.isActive()) << "The request to end didn't end the wait.";
            }
        };
        FeatureList features = ShellTest::createFeatures();
        features.push_back(std::make_unique<Waiting>());
        return features;
    }
};

} // namespace

TEST_F(EndingAsLaunchingEnds, EndsOnceTheProgramsLoopRunsAskingNobody)
{
    launchWithLibrary();
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, [] {
        ADD_FAILURE() << "The request to end was lost.";
        QApplication::exit();
    });
    stillRunning.start(20'000);
    takeSteps();
    // Started after the inner loop has already been ended by the request, so the application has
    // to ask for the end again once this loop runs.
    QApplication::exec();
    end();
    EXPECT_THAT(takeSteps(), ElementsAre("close Test.qmk", "willQuit"));
}

TEST_F(Quit, StopsAtTheFirstLibraryThatRefusesAndClosesNone)
{
    launchWithLibrary("Back.qmk");
    ILibraryWindow& front = newLibrary("Front.qmk");
    front.setProperty(kRefuses, true);
    takeSteps();
    EXPECT_FALSE(application().requestQuit());
    // Front.qmk is asked first and refuses, so Back.qmk isn't even asked.
    EXPECT_THAT(takeSteps(), ElementsAre("ask Front.qmk"));

    front.setProperty(kRefuses, false);
    EXPECT_TRUE(application().requestQuit());
    // Closing starts only once every library and feature has agreed, so a late refusal can't leave
    // some libraries closed. Libraries are asked from front to back and closed from back to front.
    EXPECT_THAT(takeSteps(), ElementsAre("ask Front.qmk", "ask Back.qmk", "canQuit", "close Back.qmk",
                                         "close Front.qmk", "willQuit"));
}

TEST_F(Quit, NothingClosesDuringALongOperation)
{
    ILibraryWindow& library = launchWithLibrary();
    const CommandRouter::HoldBack operation;
    EXPECT_FALSE(library.window()->close());
    EXPECT_FALSE(application().requestQuit());
    EXPECT_THAT(openNames(), ElementsAre("Test.qmk"));
}

// As while a sync's report serves the window's events: another program's quit that comes then quits once the
// commands are let go of.
TEST_F(Quit, AnotherProgramsQuitWaitsForTheCommandsHeldBack)
{
    launchWithLibrary();
    // This process is both ends of the connection: it listens as the application and calls itself
    // as another program would.
    Platform::EventEndpoint::shared().listen(Platform::kDesktopProgram);
    const auto application = Platform::EventEndpoint::shared().connectTo(Platform::kDesktopProgram);
    ASSERT_TRUE(application);
    // An optional, so that the hold can end in the middle of the test with reset() instead of at
    // the end of the scope.
    std::optional<CommandRouter::HoldBack> report(std::in_place);
    takeSteps();
    // The caller is told of no error although the quit has to wait. The library must still be open
    // after settling.
    EXPECT_EQ(application->call({Platform::kCoreEventClass, Platform::kQuit, {}}).error,
              Platform::EventError::None);
    settle();
    EXPECT_THAT(openNames(), ElementsAre("Test.qmk"));
    report.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps->contains("willQuit"); }));
    EXPECT_THAT(openNames(), IsEmpty());
}

TEST_F(Quit, TheCloseCommandLeavesTheStartWindowAndTheLastCloseButtonQuits)
{
    launchWithLibrary();
    EXPECT_TRUE(run("file.close"));
    ASSERT_TRUE(QTest::qWaitFor([] { return AppWindow::openWindows().size() == 1; }));
    EXPECT_THAT(openNames(), IsEmpty());

    ASSERT_TRUE(choose("file.openRecent", "Test.qmk"));
    // The library's window is the only one, so opening it took the start window away.
    ASSERT_THAT(AppWindow::openWindows(), ElementsAre(documents().frontDocument()->window()));
    // Sent to the native window's handle, the way the platform reports its close button, so that
    // it isn't taken for the close command tested above.
    QCloseEvent closeButton;
    QCoreApplication::sendEvent(documents().frontDocument()->window()->windowHandle(), &closeButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps->contains("willQuit"); }));
}

} // namespace
