#include "desktop/manuscript/QMRTFDocScanController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/prefs/Preferences.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ServiceEvents.h"
#include "sharedkit/HelpWindow.h"
#include "support/application/ApplicationTest.h"
#include "support/display/ClipboardReader.h"
#include "support/display/TestDisplay.h"
#include "support/engine/TestLibrary.h"
#include "widgets/commands/CommandRouter.h"

#include <QDialog>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>

using namespace Platform;
using namespace Services;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

// The real application in this process, asked by the real qmservice or by the test itself.
class ServicesTest : public ApplicationTest {
protected:
    ServicesTest()
    {
        EventEndpoint::shared().listen(kDesktopProgram);
        for (const auto& [author, title] :
             {std::pair{L"Smith, Jane", L"Cell growth"}, {L"Smith, Al", L"Cells"}})
            thesis.add({{Field::Author, author}, {Field::Year, L"2001"}, {Field::Title, title}});
        notes.add(
            {{Field::Author, L"Smith, Ann\rLee, Bo"}, {Field::Year, L"1999"}, {Field::Title, L"Stars"}});
        thesis.add({{Field::Author, L"Müller, Ute"}, {Field::Year, L"2005"}, {Field::Title, L"Moons"}});
        thesis.close();
        notes.close();
    }
    ~ServicesTest() override { EventEndpoint::shared().close(); }

    void launchWithBoth() { launch({thesis.path(), notes.path()}); }
    void launchWithNone()
    {
        Common::Preferences::iLastSelectedLibraryAction = 3; // Rather than the last libraries, none.
        launch();
    }

    // Its first line on standard output, or else the first lines of its complaint on standard error. It then
    // waits behind an alert, or holds the clipboard, until it is ended.
    static std::string qmservice(const QStringList& arguments, int lines = 1)
    {
        QProcess process;
        process.start(Folders::programs() + "/qmservice", arguments);
        QByteArray error;
        const auto complaint = [&] {
            const qsizetype start = error.indexOf("qmservice:");
            qsizetype end = start;
            for (int line = 0; line < lines && end >= 0; ++line)
                end = error.indexOf('\n', end + 1);
            return start < 0 || end < 0 ? QByteArray() : error.mid(start, end - start);
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                error += process.readAllStandardError();
                return process.canReadLine() || !complaint().isEmpty() ||
                       process.state() == QProcess::NotRunning;
            },
            60'000));
        const QByteArray output = process.readLine().trimmed();
        process.kill();
        process.waitForFinished();
        return (output.isEmpty() ? complaint() : output).toStdString();
    }

    static EventValue ask(Request request,
                          std::initializer_list<std::pair<Keyword, EventValue>> parameters = {})
    {
        EventValue values;
        for (const auto& [keyword, value] : parameters)
            values.set(keyword, value);
        const EventReply reply = EventEndpoint::shared()
                                     .connectTo(kDesktopProgram)
                                     ->call({kEventClass, request, std::move(values)});
        EXPECT_TRUE(reply.ok()) << reply.message;
        return reply.value;
    }

    TestLibrary thesis{"Thesis"};
    TestLibrary notes{"Notes"};
};

} // namespace

TEST_F(ServicesTest, FindsInEveryOpenLibraryAndKeepsTheHitsForTheirRows)
{
    launchWithBoth();
    EXPECT_EQ(ask(kStatus)[kCanServe], EventValue(true));
    EXPECT_EQ(ask(kFind, {{kText, "Smith"}})[kCitation], EventValue(std::int64_t{3}));

    std::vector<std::string> rows, citations, references;
    for (std::int64_t row = 0; row < 3; ++row) {
        const EventValue fields = ask(kRowFields, {{kRow, row}});
        rows.push_back(*fields[kAuthor].get<std::string>() + "|" + *fields[kYear].get<std::string>() + "|" +
                       *fields[kTitle].get<std::string>() + "|" + *fields[kLibrary].get<std::string>());
        citations.push_back(ask(kRowCitation, {{kRow, row}})[kCitation].valueOr(std::string()));
        references.push_back(ask(kRowReference, {{kRow, row}})[kCitation].valueOr(std::string()));
        // Every field, each with its name.
        EXPECT_THAT(references.back(), testing::AllOf(HasSubstr("Title"), HasSubstr("Year"),
                                                      HasSubstr(*fields[kTitle].get<std::string>())));
    }
    EXPECT_THAT(rows, UnorderedElementsAre("Smith|2001|Cell growth|Thesis.qmk", "Smith|2001|Cells|Thesis.qmk",
                                           "Smith|1999|Stars|Notes.qmk"));
    EXPECT_THAT(citations, UnorderedElementsAre("{Smith, 2001 #1}", "{Smith, 2001 #2}", "{Smith, 1999 #1}"));

    // A find without hits leaves those of the last one; a row beyond them is no row.
    EXPECT_TRUE(ask(kFind, {{kText, "Nowhere"}})[kCitation].isNull());
    EXPECT_TRUE(ask(kRowFields, {{kRow, std::int64_t{2}}})[kTitle].get<std::string>());
    for (const std::int64_t row : {std::int64_t{3}, std::int64_t{-1}})
        EXPECT_TRUE(ask(kRowCitation, {{kRow, row}})[kCitation].isNull()) << row;
    EXPECT_TRUE(ask(kRowCitation, {{kRow, "0"}})[kCitation].isNull());
}

// What another program's selection holds around and between its words, as the line break that a triple click
// takes with a line, or the break where a title wrapped, finds what the words find.
TEST_F(ServicesTest, FindsTheSelectedWordsWhateverSpaceSurroundsThem)
{
    launchWithBoth();
    for (const auto& [selected, hits] : {std::pair{"Smith\n", 3},
                                         {"  Cell growth\r\n", 1},
                                         {"Cell\ngrowth", 1},
                                         {"\tMoons ", 1},
                                         {"Cell  growth", 1}}) {
        EXPECT_EQ(ask(kFind, {{kText, selected}})[kCitation], EventValue(std::int64_t{hits})) << selected;
    }
    // Space alone is no text to find.
    EXPECT_TRUE(ask(kFind, {{kText, " \n"}})[kCitation].isNull());
}

// The window of hits stays open as a library closes: its rows fail to the asker, and no alert of this
// program's, which the test would fail at, takes the user away from them.
TEST_F(ServicesTest, AHitWhoseLibraryHasClosedFailsToTheAskerAlone)
{
    launchWithBoth();
    ASSERT_EQ(ask(kFind, {{kText, "Stars"}})[kCitation], EventValue(std::int64_t{1}));
    ILibraryWindow* notesWindow = documents().documentForFileName(notes.path());
    ASSERT_TRUE(notesWindow);
    ASSERT_TRUE(documents().closeDocument(*notesWindow));
    QTest::qWait(0);
    // What another part had reported for the user before is still shown.
    const std::wstring damaged = L"Record 2 of the library “Thesis.qmk” is damaged.";
    FailureReporter::shared().holdUntil(std::chrono::steady_clock::now() + std::chrono::minutes(1));
    FailureReporter::shared().reportFailure(0, damaged);
    for (const Request request : {kRowFields, kRowCitation, kRowReference}) {
        EventValue row;
        row.set(kRow, std::int64_t{0});
        const EventReply reply =
            EventEndpoint::shared().connectTo(kDesktopProgram)->call({kEventClass, request, std::move(row)});
        EXPECT_EQ(reply.error, EventError::Failed) << request;
        EXPECT_FALSE(reply.message.empty()) << request;
        // The reference's, which the asker shows in its place, in words for the user.
        if (request == kRowReference)
            EXPECT_EQ(reply.message, "Error: Unable to format citation");
    }
    FailureReporter::shared().holdUntil({});
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(damaged));
}

TEST_F(ServicesTest, SortsTheHitsOnOneField)
{
    launchWithBoth();
    EXPECT_EQ(ask(kSort, {{kSortField, std::int64_t{2}}, {kDescending, false}})[kSorted], EventValue(false));
    ask(kFind, {{kText, "Smith"}});
    const auto column = [](Keyword keyword) {
        std::vector<std::string> texts;
        for (std::int64_t row = 0; row < 3; ++row)
            texts.push_back(ask(kRowFields, {{kRow, row}})[keyword].valueOr(std::string()));
        return texts;
    };
    struct Order {
        std::int64_t field;
        bool descending;
        Keyword shown;
        std::vector<std::string> expected;
    };
    for (const auto& [field, descending, shown, expected] :
         {Order{2, false, kTitle, {"Cell growth", "Cells", "Stars"}},
          Order{2, true, kTitle, {"Stars", "Cells", "Cell growth"}},
          Order{1, false, kYear, {"1999", "2001", "2001"}},
          Order{7, true, kTitle, {"Cell growth", "Stars", "Cells"}}}) {
        EXPECT_EQ(ask(kSort, {{kSortField, field}, {kDescending, descending}})[kSorted], EventValue(true));
        EXPECT_EQ(column(shown), expected) << field << descending;
    }
}

TEST_F(ServicesTest, CitesTheSelectionOfTheFrontmostLibrary)
{
    launchWithBoth();
    ILibraryWindow* front = documents().frontDocument();
    ASSERT_NE(front, nullptr);
    front->selectRecords(*front->currentRecordList()->CopyRange(0, 0));
    EXPECT_EQ(qmservice({"cite"}),
              "qmservice: There are no references selected in the frontmost Quillmark library.");

    front->selectRecords(*front->currentRecordList()->CopyRange(0, 1));
    const std::string citation = ask(kSelectionCitation)[kCitation].valueOr(std::string());
    EXPECT_THAT(citation, testing::MatchesRegex(R"(\{(Smith|Müller), [0-9]+ #1\})"));
    EXPECT_EQ(qmservice({"cite"}), citation);

    // Read by another program, as X=$(qmservice cite) reads it, the citation is the answer: the program
    // ends, where holding the clipboard of a display would keep it until another copy.
    const TestDisplay display;
    QProcess read;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display.name()));
    read.setProcessEnvironment(environment);
    read.start(Folders::programs() + "/qmservice", {"cite"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.state() == QProcess::NotRunning; }, 30'000));
    EXPECT_EQ(read.exitCode(), 0);
    EXPECT_EQ(read.readAllStandardOutput().trimmed().toStdString(), citation);
    ClipboardReader clipboard(display.name());
    EXPECT_FALSE(clipboard.read("UTF8_STRING")) << "not taken";
}

// When the application answers the request for a citation with a failure, the user is told that, and why,
// rather than that nothing was selected.
TEST_F(ServicesTest, ACitationThatFailsIsNotTakenForNoSelection)
{
    launchWithBoth();
    const std::string why = "Record 2 of the library “Thesis.qmk” is damaged.";
    EventEndpoint::shared().setHandler(
        kEventClass, kSelectionCitation,
        [why](const Event&, EventConnection&) { return EventReply::failure(why); });
    EXPECT_EQ(qmservice({"cite"}, 3), "qmservice: Could not get citation data.\n\n" + why);
}

// A find that fails says what went wrong: the application's reason when it answered with a failure, the
// link's when the answer never came, and never that Quillmark couldn't be reached when it could.
TEST_F(ServicesTest, AFindThatFailsSaysWhy)
{
    launchWithBoth();
    const std::string why = "Record 2 of the library “Thesis.qmk” is damaged.";
    const std::string unreached = "qmservice: Could not connect to Quillmark\n\n";
    const struct {
        const char* name;
        Request request;
        EventEndpoint::Handler handler; // None takes the application's own away.
        std::string told;
    } cases[] = {
        {"failed", kFind, [why](const Event&, EventConnection&) { return EventReply::failure(why); },
         "qmservice: Quillmark could not search its libraries.\n\n" + why},
        {"quit while searching", kFind,
         [](const Event&, EventConnection& asker) {
             asker.close();
             return EventReply();
         },
         unreached + "Quillmark is no longer running."},
        {"refused", kFind, {}, unreached + "Quillmark does not understand the request."},
        {"an unreadable status", kStatus,
         [](const Event&, EventConnection&) {
             EventReply reply;
             reply.value.set(kCanServe, std::string("yes"));
             return reply;
         },
         "qmservice: Can't determine Quillmark status."},
    };
    for (const auto& [name, request, handler, told] : cases) {
        if (handler)
            EventEndpoint::shared().setHandler(kEventClass, request, handler);
        else
            EventEndpoint::shared().removeHandler(kEventClass, request);
        EXPECT_EQ(qmservice({"find", "Smith"}, static_cast<int>(std::ranges::count(told, '\n')) + 1), told)
            << name;
    }
}

TEST_F(ServicesTest, FindsNothingWithNoLibraryOpen)
{
    launchWithNone();
    // The user reads why in the alert; the caller is also told that Quillmark couldn't be reached.
    EXPECT_EQ(qmservice({"find", "Smith"}, 2),
              "qmservice: No Open Libraries.\n"
              "qmservice: Could Not Establish Communications with Quillmark.");
}

TEST_F(ServicesTest, TellsWhyNothingWasFound)
{
    launchWithBoth();
    EXPECT_EQ(qmservice({"find", "Nowhere"}), "qmservice: No matching records were found.");
    EXPECT_EQ(qmservice({"find"}), "qmservice: Pasteboard does not contain a string.");
    // A manuscript named that isn't there is told by its name, not as the clipboard's.
    EXPECT_EQ(qmservice({"scan", (folder / "Missing.rtf").qstring()}),
              "qmservice: “" + (folder / "Missing.rtf").utf8() + "” could not be read.");

    {
        // As while another find's window is open: this one ends at once, saying nothing.
        QLockFile finding(Folders::runtime() + "/qmservice-find.lock");
        ASSERT_TRUE(finding.tryLock(0));
        EXPECT_EQ(qmservice({"find", "Smith"}), "");
    }

    const std::string waiting =
        "qmservice: Quillmark is waiting for user information.  Please switch to the Quillmark program.";
    {
        // As while an online search or a compression runs, serving the windows' events meanwhile.
        const CommandRouter::HoldBack busy;
        EXPECT_EQ(qmservice({"find", "Smith"}), waiting);
    }
    QDialog dialog(documents().frontDocument()->window());
    dialog.setModal(true);
    dialog.show();
    EXPECT_EQ(qmservice({"find", "Smith"}), waiting);
}

TEST_F(ServicesTest, ScansAManuscriptInTheApplicationAndDeletesItsCopyWhenTheWindowCloses)
{
    launchWithBoth();
    const auto scanWindow = [] {
        const auto windows = AppWindow::openWindows();
        const auto found = std::ranges::find_if(
            windows, [](QWidget* window) { return qobject_cast<QMRTFDocScanController*>(window); });
        return found == windows.end() ? nullptr : *found;
    };
    const auto copies = [] { return QDir(QDir::tempPath()).entryInfoList({"qmservice-*"}, QDir::Dirs); };

    QProcess refused;
    refused.start(Folders::programs() + "/qmservice",
                  {"scan", folder.write("Broken.rtf", "no RTF").qstring()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(refused.exitCode(), 1);
    // Named as the user's manuscript, not by the path of the copy.
    EXPECT_THAT(
        alerts.takeTexts(),
        testing::ElementsAre(L"“" + (folder / "Broken.rtf").wide() +
                             L"” could not be scanned.\n\nIt is neither an RTF file nor an OpenDocument "
                             L"text (.odt), the two kinds of paper that can be scanned."));
    EXPECT_TRUE(copies().isEmpty());

    QProcess scan;
    scan.start(Folders::programs() + "/qmservice",
               {"scan", folder.write("Paper.rtf", R"({\rtf1 \{Smith, 2001\} \{Jones, 1990\}})").qstring()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanWindow() != nullptr; }, 60'000));
    EXPECT_EQ(scanWindow()->windowTitle(), "Paper.rtf");
    ASSERT_EQ(copies().size(), 1);
    // The user's alone.
    using std::filesystem::perms;
    const std::filesystem::path copy = copies().front().filePath().toStdString();
    EXPECT_EQ(std::filesystem::status(copy).permissions() & perms::all, perms::owner_all);
    EXPECT_EQ(std::filesystem::status(copy / "Paper.rtf").permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(scan.state(), QProcess::Running);

    // The formatted paper is offered a place beside the user's, which outlives the copy's folder, and not
    // in place of it.
    alerts.answer(L"OK");
    alerts.answer(L"Replace");
    filePanels.answer(folder / "Paper.rtf");
    filePanels.answer(folder / "Formatted.rtf");
    scanWindow()->findChild<QPushButton*>("format")->click();
    const std::vector<FilePanel> panels = filePanels.takePanels();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels.front().folder, folder.path());
    EXPECT_THAT(panels.front().name, testing::StartsWith(L"Paper-"));
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(HasSubstr(L"Found unmatched citations."), HasSubstr(L"replace it?"),
                                     HasSubstr(L"“Paper.rtf” is a paper that is being formatted")));
    EXPECT_EQ(ContentsOf(folder / "Paper.rtf"), R"({\rtf1 \{Smith, 2001\} \{Jones, 1990\}})");
    // Scan Next adds a paper that the user picks to the batch.
    filePanels.answer(folder.write("Second.rtf", R"({\rtf1 \{Smith, 2001\}})"));
    scanWindow()->findChild<QPushButton*>("scanNext")->click();
    EXPECT_EQ(scanWindow()->windowTitle(), "Paper.rtf,Second.rtf");

    scanWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(scan.exitCode(), 0);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_THAT(ContentsOf(folder / "Formatted.rtf"), HasSubstr("Smith"));
    // The paper that the user picked is a recent paper to format again; the copy, gone now, is not.
    EXPECT_FALSE(choose("tools.formatPaper", "Paper.rtf"));
    EXPECT_TRUE(choose("tools.formatPaper", "Second.rtf"));
    ASSERT_TRUE(scanWindow());
    EXPECT_EQ(scanWindow()->windowTitle(), "Second.rtf");
}

// The application quits, or is killed, while its scan window is open: the scan was not seen to its end, which
// the caller is told.
TEST_F(ServicesTest, AScanWhoseApplicationQuitsBeforeItsWindowClosesFails)
{
    launchWithBoth();
    EventEndpoint::shared().setHandler(kEventClass, kScan, [](const Event&, EventConnection& asker) {
        QTimer::singleShot(0, [peer = asker.weak_from_this()] {
            if (const auto connection = peer.lock())
                connection->close();
        });
        return EventReply();
    });
    QProcess scan;
    scan.start(Folders::programs() + "/qmservice",
               {"scan", folder.write("Paper.rtf", "{\\rtf1 x}").qstring()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(scan.exitCode(), 1);
    EXPECT_THAT(scan.readAllStandardError().toStdString(),
                HasSubstr("qmservice: Quillmark quit before the manuscript's scan window closed."));
}

TEST_F(ServicesTest, OpensTheHelpAtATopic)
{
    launchWithBoth();
    ask(kHelp, {{kHelpTopic, "Find and Cite"}});
    const auto windows = QApplication::topLevelWidgets();
    const auto help = std::ranges::find_if(
        windows, [](QWidget* window) { return qobject_cast<HelpWindow*>(window) && window->isVisible(); });
    ASSERT_NE(help, windows.end());
    EXPECT_THAT((*help)->findChild<QTextBrowser*>()->toPlainText().toStdString(),
                testing::StartsWith("Finding and Citing from Any Program"));
}
