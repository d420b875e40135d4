/*
 * Runs the qmscript program as a child process against the application living in the test's own
 * process, and checks what the script gets back and what the user sees. The fixture opens one
 * library with three records, keeps their ids, and offers two ways to send a command: one that
 * returns exit code, answer and errors for the test to judge, and one that also expects success.
 * Tests then compare the script's view with the window, the database, files on disk and the alerts
 * that were raised. The event loop has to keep turning while a command is under way, since the
 * same thread both waits for the script and answers it. Record numbers follow the order in which
 * records are added, and many expected texts depend on that.
 */
#include "desktop/groups/view/OGroupView.h"
#include "desktop/scripting/ScriptCall.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "engine/store/Library.h"
#include "engine/store/sql/Connection.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/record/RecordXml.h"
#include "foundation/zip/CZipWriter.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "support/FileSizeLimit.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/Permissions.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/ProgramLoop.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>

using testing::HasSubstr;

namespace {

// The real qmscript against the application in this process.
class Scripts : public ApplicationTest {
protected:
    // What one run of qmscript left behind. Success doesn't mean silence: several tests expect
    // exit code 0 together with a message on standard error.
    struct Outcome {
        // In these tests 0 is a command that was carried out, 1 one that was understood but
        // refused or failed, and 2 a command line that was itself wrong, such as a missing option.
        int exitCode;
        // Undefined, not null, when nothing was printed, so isNull() holds only if the script
        // really printed null.
        QJsonValue answer;
        std::string error;
        // The bytes as printed, line end included, for tests that compare the exact spelling of
        // the JSON and not just its value.
        QByteArray output;
    };

    // Starts listening before the first script runs, as the records themselves are added through
    // qmscript. A fault in library-write therefore shows up in every test of this fixture.
    Scripts()
    {
        Platform::EventEndpoint::shared().listen(Platform::kDesktopProgram);
        library = &launchWithLibrary("Thesis.qmk");
        // Two authors share a surname and two titles share the stem "cell", so searches have
        // something to tell apart. The third record carries an umlaut and a character outside the
        // Basic Multilingual Plane, to exercise the encodings on the way.
        for (const auto& [author, title] : {std::pair{L"Smith, Jane", L"Cell growth"},
                                            {L"Smith, Al", L"Cells divide"},
                                            {L"Müller, Ute", L"Stars 🌟"}}) {
            const QMRecord record =
                MakeRecord({{Field::Author, author}, {Field::Year, L"2001"}, {Field::Title, title}});
            // The command answers with an array even for one record, hence the [0]. The new
            // library numbers its records from 1, so ids[0] is record 1 and ids[1] the "Record 2"
            // of the messages below.
            ids << script({"library-write", "--document", "Thesis.qmk", "--content",
                           QString::fromStdString(RecordXmlDocument(record))})[0]
                       .toString();
        }
    }
    ~Scripts() override { Platform::EventEndpoint::shared().close(); }

    // Runs one command to its end and returns what came of it without judging it, so it serves the
    // tests that expect a failure or a warning.
    Outcome attempt(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        // Relative names such as "Mine.qms" or "refs.rtf" are thereby looked up in the test's
        // folder.
        process.setWorkingDirectory(folder.path().qstring());
        process.start(Platform::Folders::programs() + "/qmscript", arguments);
        process.write(input);
        // A command given "-" reads its standard input to the end, and would wait for more if the
        // channel stayed open.
        process.closeWriteChannel();
        // Polls while events are processed. A blocking waitForFinished() would stop the very
        // thread that has to answer the script, and both would wait until the time ran out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60'000));
        const QByteArray output = process.readAllStandardOutput();
        // An answer may be a bare string or null, which QJsonDocument doesn't take as a document.
        // Brackets make it one: "Größe" becomes ["Größe"], and [0] takes the value out again.
        return {process.exitCode(), QJsonDocument::fromJson('[' + output + ']')[0],
                process.readAllStandardError().toStdString(), output};
    }

    // For commands that have to succeed. A failure is recorded with the command's name and its
    // error, but the test goes on with whatever answer there was; messages beside a success aren't
    // checked here, so use attempt() for those.
    QJsonValue script(const QStringList& arguments, const QByteArray& input = {})
    {
        const Outcome outcome = attempt(arguments, input);
        EXPECT_EQ(outcome.exitCode, 0) << arguments[0].toStdString() << ": " << outcome.error;
        return outcome.answer;
    }

    // The window opened by the constructor. It isn't updated when a test closes and reopens the
    // library, so it must not be used after that.
    ILibraryWindow* library;
    // In the order of creation: Smith, Jane; Smith, Al; Müller, Ute. The lists on screen sort by
    // author and so have another order.
    QStringList ids;
};

TEST(ScriptDictionary, EveryCommandIsAnswered)
{
    // Sets, so that a command with several forms in the dictionary counts once, and the order of
    // the tables doesn't matter.
    std::set<std::string_view> answered, offered;
    for (const auto commands : {ApplicationScriptCommands, FindScriptCommands, RecordScriptCommands,
                                FormatScriptCommands, WindowScriptCommands}) {
        for (const auto& [name, command] : commands())
            answered.insert(name);
    }
    for (const auto& form : Scripting::Dictionary())
        offered.insert(form.name);
    // Equality catches both mistakes: a command that the dictionary offers and no table handles,
    // and one that is handled but not offered.
    EXPECT_EQ(answered, offered);
}

TEST_F(Scripts, AListOfIdsIsWrittenAsQtWritesIt)
{
    // IdsAnswer builds its JSON from the records directly. The same ids as a QJsonArray give the
    // text that it has to match, byte for byte.
    std::vector<RecordId> records;
    for (const QString& id : ids)
        records.push_back(*FindRecord(id.toStdString()));
    // None, one and several: the empty list, the list without a comma and the list with commas.
    for (const std::size_t count : {0, 1, 3}) {
        QJsonArray texts;
        for (std::size_t i = 0; i < count; ++i)
            texts.append(ids[i]);
        EXPECT_EQ(IdsAnswer(std::span(records).first(count)).json(), ScriptAnswer(texts).json());
    }
}

TEST_F(Scripts, AStyleOpensInItsEditorAndTheScriptIsAnsweredSo)
{
    ASSERT_TRUE(QFile::copy(Platform::Folders::resources() + "/Styles/Annotated.qms",
                            (folder / "Mine.qms").qstring()));
    const Outcome opened = attempt({"open", "Mine.qms"});
    EXPECT_EQ(opened.exitCode, 0) << opened.error;
    // The script printed null, as a style has no library name to answer with. Empty output would
    // be undefined and fail here.
    EXPECT_TRUE(opened.answer.isNull());
    EXPECT_TRUE(std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget* window) {
        return window->isVisible() && window->windowTitle().contains("Mine");
    }));
}

TEST_F(Scripts, ADamagedRecordIsNamedOnceBesideTheAnswerAndLeftOutOfItsGroups)
{
    ASSERT_TRUE(
        script({"post", ids[0], ids[1], "--window", "Thesis.qmk", "--type", "custom", "--group", "Pair"})
            .isNull());
    // Overwrites the record's body with as many zero bytes, so the row and its length stay and
    // only the content is unreadable. The library is open, so this goes through its own
    // connection.
    Engine::Library::Of(*library->getUserDatabase())
        .sql()
        .run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = ?",
             FindRecord(ids[1].toStdString())->number);
    // A search meets it first, answers and says which it is, once.
    const Outcome found = attempt({"find", "smith", "--field", "Author"});
    // Damage elsewhere doesn't fail the search: the whole record is answered, and the message
    // comes beside it on standard error.
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.answer, QJsonArray{ids[0]});
    EXPECT_EQ(found.error,
              "qmscript: Record 2 of the library “Thesis.qmk” is damaged, and is left out of searches, "
              "sorting, exports and the list. Recover Library makes a copy that keeps every record "
              "that is whole.\n");
    // The same search again says nothing, since the damage has been told once.
    EXPECT_EQ(attempt({"find", "smith", "--field", "Author"}).error, "");
    // Both records were posted to the group, but the damaged one is left out when the group is
    // listed, and has no groups when asked for itself.
    EXPECT_EQ(script({"group", "Pair", "--window", "Thesis.qmk"}), QJsonArray{ids[0]});
    EXPECT_EQ(script({"groups", "--window", "Thesis.qmk", "--recID", ids[1]}), QJsonArray{});
    EXPECT_EQ(script({"groups", "--window", "Thesis.qmk", "--recID", ids[0]}),
              (QJsonArray{"Recently Added", "Pair"}));
}

// What the window that the script opened meets as it shows the library is told to the script, and left to
// no alert that would refuse the commands after it.
TEST_F(Scripts, ALibraryOpenedWithADamagedRecordTellsTheScriptOnce)
{
    // The selected record's rows are read for the commands' states, those further down with the rows in view.
    QByteArray more;
    // "Zeller" sorts after the three authors already there, which puts these records at the lower
    // end of the list.
    for (int record = 0; record < 20; ++record)
        more += "TY  - BOOK\nAU  - Zeller, Ann\nTI  - Volume " + QByteArray::number(record) + "\nER  - \n";
    const QJsonArray added = script({"import", "-", "--document", "Thesis.qmk"}, more).toArray();
    ASSERT_EQ(added.size(), 20);
    // Records 1 to 3 exist already, so the last of the 20 imported is number 23. Together with
    // ids[1], which is 2, that gives the "records 2, 23" expected below.
    const int numbers[] = {FindRecord(ids[1].toStdString())->number,
                           FindRecord(added[19].toString().toStdString())->number};
    script({"close", "--document", "Thesis.qmk"});
    {
        // The block ends the connection before the script opens the library again, so that the
        // application doesn't meet a second one on the file.
        Engine::Connection sql(folder / "Thesis.qmk", Engine::Connection::Mode::ReadWrite);
        for (const int number : numbers)
            sql.run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = ?", number);
    }
    const Outcome opened = attempt({"open", "Thesis.qmk"});
    EXPECT_EQ(opened.exitCode, 0);
    EXPECT_EQ(opened.answer, "Thesis.qmk");
    // Two damaged records make one message that counts and lists them, not two messages.
    EXPECT_EQ(opened.error,
              "qmscript: 2 records of the library “Thesis.qmk” are damaged, and are left out of "
              "searches, sorting, exports and the list: records 2, 23. Recover Library makes a "
              "copy that keeps every record that is whole.\n");
    // Gives work that the opening left in the queue a chance to run. Had it reported the damage
    // again, the next command or an alert would show it.
    QCoreApplication::processEvents();
    EXPECT_EQ(attempt({"documents"}).error, "");
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// What the work that the application does when idle meets after an answer, as the groups that it fills, waits
// for the script's next command, which names it beside its own answer, and leaves no alert that would refuse
// the commands after it.
TEST_F(Scripts, ADamagedRecordThatIdleWorkMeetsIsToldToTheNextCommand)
{
    QByteArray more;
    // Enough records that one near the end lies outside the rows read at first. With 3 already
    // there, added[51] is number 55 of 60.
    for (int record = 0; record < 57; ++record)
        more += "TY  - BOOK\nAU  - Zeller, Ann\nTI  - Volume " + QByteArray::number(record) + "\nER  - \n";
    const QJsonArray added = script({"import", "-", "--document", "Thesis.qmk"}, more).toArray();
    ASSERT_EQ(added.size(), 57);
    const int number = FindRecord(added[51].toString().toStdString())->number;
    script({"close", "--document", "Thesis.qmk"});
    // The connection is a temporary, closed at the end of this statement and so before the library
    // is opened again.
    Engine::Connection(folder / "Thesis.qmk", Engine::Connection::Mode::ReadWrite)
        .run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = ?", number);
    // Neither the open nor the list's first rows read it.
    const Outcome opened = attempt({"open", "Thesis.qmk"});
    EXPECT_EQ(opened.exitCode, 0);
    EXPECT_EQ(opened.error, "");
    const std::string told =
        "qmscript: Record " + std::to_string(number) +
        " of the library “Thesis.qmk” is damaged, and is left out of searches, sorting, "
        "exports and the list. Recover Library makes a copy that keeps every record that "
        "is whole.\n";
    // When idle work reaches the record isn't fixed, so a harmless command is repeated until one
    // of them brings the message. Up to 40 rounds with a pause of 100 ms allow at least 4 seconds.
    int telling = 0;
    for (int command = 0; command < 40 && telling == 0; ++command) {
        // Waiting this way runs the event loop, without which no idle work would be done.
        QTest::qWait(100);
        const Outcome listed = attempt({"documents"});
        EXPECT_EQ(listed.exitCode, 0) << listed.error;
        if (!listed.error.empty()) {
            EXPECT_EQ(listed.error, told);
            ++telling;
        }
    }
    // Still 0 if no command was told in all the rounds. The command after it then has to be
    // silent, which shows that the message isn't repeated.
    EXPECT_EQ(telling, 1);
    EXPECT_EQ(attempt({"documents"}).error, "");
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// Once the user clicks in a window, what follows is theirs to be told, at once.
TEST_F(Scripts, WhatIsReportedAfterTheUsersInputIsShownToTheUser)
{
    const std::wstring damaged = L"Record 2 of the library “Thesis.qmk” is damaged.";
    // The order matters: the first round has to run before any click, as the click is what changes
    // who is told.
    for (const bool clicked : {false, true}) {
        // Makes a script's command the latest thing that happened, so that each round starts from
        // the same state.
        script({"documents"});
        if (clicked)
            QTest::mouseClick(library->window(), Qt::LeftButton);
        FailureReporter::shared().reportFailure(0, damaged);
        // Long enough for an alert to appear if one is due. Without the pause the script's case
        // would pass even if an alert were on its way.
        QTest::qWait(50);
        // Held for the script's next command, or else shown.
        EXPECT_EQ(FailureReporter::shared().takeReports().empty(), clicked);
        // The two checks are opposites, so the report goes to exactly one side. Taking the reports
        // and texts also leaves nothing over for the next round.
        EXPECT_EQ(alerts.takeTexts().empty(), !clicked);
    }
}

// An alert that tells the user of a failure that the application met on its own asks nothing: the script's
// commands are answered while it stays up, each told of its own failure alone, even as they close the window
// that it stood over, and what the user was yet to be told is shown to the user after it.
TEST_F(Scripts, AnAlertOfAFailureThatNoScriptMetHoldsUpNoCommand)
{
    library->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(library->window()));
    FailureReporter::shared().holdUntil({}); // As 3 seconds after the last answer.
    std::vector<std::wstring> shown;
    std::vector<Outcome> outcomes;
    bool stayed = false;
    // Takes the place of the fixture's recorder and shows a real dialog, since the point is what
    // happens while a modal alert is up.
    const ScopedAlertPresenter user([&](const Alert& alert) {
        shown.push_back(alert.text);
        // Has to be arranged before RunAlertDialog, which doesn't return until the dialog is
        // closed.
        OnNextDialog([&](QDialog& dialog) {
            // Holds for the first alert only. The commands then run inside the dialog's own event
            // loop, and the second alert is just closed.
            if (outcomes.empty()) {
                for (const QStringList& command :
                     {QStringList{"documents"}, QStringList{"open", "Missing.qmk"},
                      QStringList{"close", "--document", "Thesis.qmk"}, QStringList{"documents"}})
                    outcomes.push_back(attempt(command));
                // Noted after the third command has closed the library's window, over which the
                // alert stood, and before the test closes the dialog itself.
                stayed = dialog.isVisible();
            }
            dialog.close();
        });
        return RunAlertDialog(alert);
    });
    const std::wstring first = L"Record 2 of the library “Thesis.qmk” is damaged.",
                       second = L"Record 3 of the library “Thesis.qmk” is damaged.";
    // Reported in the reverse of the order expected: record 2 is to be shown before record 3
    // although it was reported last.
    FailureReporter::shared().reportFailure(0, second);
    FailureReporter::shared().reportFailure(0, first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 30'000));
    EXPECT_THAT(shown, testing::ElementsAre(first, second));
    EXPECT_TRUE(stayed);
    // Stops here if the commands didn't all run, as the lines below index into the list.
    ASSERT_EQ(outcomes.size(), 4);
    EXPECT_EQ(outcomes[0].answer, QJsonArray{"Thesis.qmk"});
    EXPECT_EQ(outcomes[1].exitCode, 1);
    // The missing file is this command's own failure. The damaged records are still waiting for
    // the user and mustn't be mixed in.
    EXPECT_THAT(outcomes[1].error,
                testing::AllOf(HasSubstr("Missing.qmk"), testing::Not(HasSubstr("Record"))));
    EXPECT_EQ(outcomes[3].answer, QJsonArray{});
    // Command 1 is the one that had to fail, so it is left out.
    for (const int done : {0, 2, 3}) {
        EXPECT_EQ(outcomes[done].exitCode, 0) << outcomes[done].error;
        EXPECT_EQ(outcomes[done].error, "");
    }
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// A quit doesn't wait for the user to read what the application has yet to tell: what the alert that it
// closes tells of a failure that the application met by itself, what waits behind it, and what waits for the
// script's next command are told to the script instead, once each, and no other alert shows.
TEST_F(Scripts, AQuitTellsTheScriptWhatTheUserHadYetToRead)
{
    // The carriage return in the second text tests how it is printed: it starts a new line, which
    // gets the "qmscript: " prefix again.
    const std::wstring first = L"Record 2 of the library “Thesis.qmk” is damaged.",
                       second = L"Record 3 of the library “Thesis.qmk”\ris damaged.";
    // The first round quits with an alert on the screen and a second report behind it, the other
    // with both reports held back for the script. The script must read the same in both.
    for (const bool alertUp : {true, false}) {
        SCOPED_TRACE(alertUp ? "behind an alert" : "held for the next command");
        if (!alertUp) {
            // The first round quit the application, so the second needs a fresh launch, and the
            // endpoint has to listen again before a script can reach it.
            launch({folder / "Thesis.qmk"});
            Platform::EventEndpoint::shared().listen(Platform::kDesktopProgram);
            // A command just answered makes the reports below wait for the script's next one
            // instead of being shown.
            script({"documents"});
        }
        std::vector<std::wstring> shown;
        const ScopedAlertPresenter user([&](const Alert& alert) {
            shown.push_back(alert.text);
            return RunAlertDialog(alert);
        });
        int terminated = 0;
        // Counted by a direct call, while the loop is left through a queued one, so that the work
        // around the signal finishes before the loop ends.
        QObject::connect(&application(), &QMApplicationDelegate::terminated, [&] { ++terminated; });
        QObject::connect(
            &application(), &QMApplicationDelegate::terminated, qApp, [] { QApplication::exit(); },
            Qt::QueuedConnection);
        // Ends the holding back, so the first report comes up as an alert. The other round leaves
        // it in force.
        if (alertUp)
            FailureReporter::shared().holdUntil({});
        FailureReporter::shared().reportFailure(0, second);
        FailureReporter::shared().reportFailure(0, first);
        QProcess quitting;
        // Runs from inside the loop started below. The 200 ms let the alert come up first, and the
        // check of the modal widget proves that the round tests what it means to.
        QTimer::singleShot(alertUp ? 200 : 0, [&] {
            EXPECT_EQ(QApplication::activeModalWidget() != nullptr, alertUp);
            // Started but not waited for: the quit is answered by the loop below, and attempt()
            // would wait for a program that doesn't end.
            quitting.start(Platform::Folders::programs() + "/qmscript", {"quit"});
        });
        // Stopped with this turn of the loop, so that it tells no later test of a quit that came.
        QTimer patience;
        patience.setSingleShot(true);
        patience.callOnTimeout([] {
            ADD_FAILURE() << "The quit waits for ever.";
            QApplication::exit();
        });
        patience.start(30'000);
        // Returns when the terminated signal has been handled, or after 30 seconds through the
        // timer, which records a failure.
        RunProgramLoop();
        EXPECT_EQ(terminated, 1);
        EXPECT_EQ(documents().libraryDocuments().size(), 0u);
        // It waits for this process to end.
        quitting.kill();
        quitting.waitForFinished();
        // Record 2 comes first again, and the three lines are two messages, the second split at
        // its carriage return.
        EXPECT_EQ(quitting.readAllStandardError().toStdString(),
                  "qmscript: Record 2 of the library “Thesis.qmk” is damaged.\n"
                  "qmscript: Record 3 of the library “Thesis.qmk”\n"
                  "qmscript: is damaged.\n");
        // With the alert up the user saw the first text alone. The quit closed it, and the second
        // was never shown as an alert.
        EXPECT_EQ(shown, alertUp ? std::vector{first} : std::vector<std::wstring>{});
        // Closes this round's application, so that the next can launch its own.
        end();
    }
}

// The user can still cancel a script's long command in its progress window: the user is asked whether to, and
// answered so, and the script is told of no question.
TEST_F(Scripts, TheUsersCancelOfAScriptsWorkAsksTheUser)
{
    QByteArray ris;
    for (int i = 0; i < 2'000; ++i)
        ris += "TY  - JOUR\nTI  - Title " + QByteArray::number(i) + "\nER  - \n";
    // Shows the progress window at once for as long as this object lives. With the usual delay a
    // fast import could be over before there was anything to press.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    bool pressed = false;
    const OnceProgressShows cancel([&](QDialog& window) {
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            // Button texts can hold an "&" that marks the shortcut key, so it is removed before
            // comparing. The flag keeps a second matching button from being clicked.
            if (!pressed && button->text().remove('&') == "Cancel") {
                QTest::mouseClick(button, Qt::LeftButton);
                pressed = true;
            }
        }
    });
    // Set before the command, because the question comes up while attempt() is still waiting.
    alerts.answer(L"No");
    const Outcome imported = attempt({"import", "-", "--document", "Thesis.qmk"}, ris);
    EXPECT_TRUE(pressed);
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(testing::StartsWith(L"Are you sure you want to cancel")));
    EXPECT_EQ(imported.exitCode, 0) << imported.error;
    EXPECT_EQ(imported.error, "");
    // The answer was "No", so the import went on to its end and no record is lacking.
    EXPECT_EQ(imported.answer.toArray().size(), 2'000);
}

// As Find Full Text leaves them, in the window's groups.
TEST_F(Scripts, SeesTheAutomaticGroupsOfFindFullText)
{
    // The group is made through the database service, not by a script, as it stands for one that
    // the application made itself.
    CBasePtr<OVServices::IGroups> groups;
    CBasePtr<OVServices::IGroup> notFound;
    ASSERT_EQ(library->getDatabase()->GetGroups(groups), Status::Ok);
    ASSERT_EQ(groups->CreateGroup("Not Found", OVServices::GroupType::FullText, nullptr, notFound),
              Status::Ok);
    ASSERT_EQ(notFound->AddRecord(*FindRecord(ids[2].toStdString())), Status::Ok);
    // Such a group has to be found both among all groups and among the automatic ones; the last
    // check asks for it without a type.
    for (const char* type : {"all", "automatic"}) {
        EXPECT_EQ(script({"group", "Not Found", "--window", "Thesis.qmk", "--type", type}),
                  QJsonArray{ids[2]})
            << type;
        EXPECT_TRUE(
            script({"groups", "--window", "Thesis.qmk", "--type", type}).toArray().contains("Not Found"))
            << type;
    }
    EXPECT_EQ(script({"group", "Not Found", "--window", "Thesis.qmk"}), QJsonArray{ids[2]});
}

TEST_F(Scripts, FindWriteAndPostShowTheEditInAGroup)
{
    EXPECT_EQ(script({"find", "smith", "--field", "Author"}), (QJsonArray{ids[0], ids[1]}));
    // An option's value may follow as the next argument or after an equals sign.
    EXPECT_EQ(script({"find", "smith", "--field=Author"}), (QJsonArray{ids[0], ids[1]}));
    // The answer is the text as stored, and the field is found although its name is given in lower
    // case.
    EXPECT_EQ(script({"write-field", "title", "--recordId", ids[0], "--contents", "Größe"}), "Größe");
    script({"write-field", "Keywords", "--recordId", ids[1], "--contents", "lakes\nrivers"});
    EXPECT_EQ(script({"read-field", "Keywords", "--recordId", ids[1]}), "lakes\nrivers");
    // Without a type or a group name the record goes to "AppleScript Group", which the window then
    // shows. The checks below rest on that.
    EXPECT_TRUE(script({"post", ids[0], "--window", "Thesis.qmk"}).isNull());

    EXPECT_THAT(TextsOf(*library->currentRecordList(), Field::Title), testing::ElementsAre("Größe"));
    EXPECT_EQ(script({"group", "--window", "Thesis.qmk"}), QJsonArray{ids[0]});
    EXPECT_TRUE(script({"groups", "--window", "Thesis.qmk", "--recID", ids[0]})
                    .toArray()
                    .contains("AppleScript Group"));
    EXPECT_EQ(script({"read-field", "reference type", "--recordId", ids[0]}), "Journal Article");
    // As an export writes it, with the type's name.
    EXPECT_THAT(script({"record-xml", ids[0]}).toString().toStdString(),
                testing::HasSubstr(R"(<ref-type name="Journal Article">17</ref-type>)"));
    // The window shows the group of one, so two of the library's three records are hidden. The
    // word is accepted in capitals.
    EXPECT_EQ(script({"get", "HIDDEN", "--document", "Thesis.qmk"}).toArray().size(), 2);
}

// As one that the user makes: where the window shows a list that lacks it, as a group's, it joins the list's
// end, and the group keeps its own members.
TEST_F(Scripts, ACreatedRecordIsSelectedInTheListThatIsShown)
{
    // Puts a group of one record in view, so that the new record isn't a member of what is shown.
    script({"post", ids[0], "--window", "Thesis.qmk"});
    EXPECT_TRUE(script({"create", "--in", "Thesis.qmk", "--with",
                        "<record><titles><title>New</title></titles></record>"})
                    .isNull());
    const QJsonArray selected = script({"get", "selected", "--document", "Thesis.qmk"}).toArray();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(script({"read-field", "Title", "--recordId", selected[0].toString()}), "New");
    // The list now holds both, the new record last, while the group itself, asked for below, still
    // has its one member.
    EXPECT_EQ(script({"get", "shown", "--document", "Thesis.qmk"}), (QJsonArray{ids[0], selected[0]}));
    EXPECT_EQ(script({"group", "--window", "Thesis.qmk"}), QJsonArray{ids[0]});
    // The status line counts the group's own among the shown, not the one that joined the list.
    EXPECT_EQ(library->providers().find<ILibraryGroups>()->GetStatusMessage(),
              L"Showing 1 of 1 reference in the group (All References: 4)");
}

TEST_F(Scripts, AConstraintNarrowsWhatADeleteThenHits)
{
    // "cell" matches the titles of the first two records. With the second selected, the constraint
    // has to take the first one out of the result.
    script({"highlight", ids[1], "--window", "Thesis.qmk"});
    // All three words mean the selection, the misspelt "highlihted" included. Other misspellings
    // are refused, as "selcted" is in the test of failures.
    for (const char* constraint : {"selected", "highlighted", "highlihted"})
        EXPECT_EQ(script({"find", "cell", "--constraint", constraint}), QJsonArray{ids[1]});

    // Shows that ids are read line by line from standard input, with leading blanks, CRLF ends and
    // empty lines around them. One record is deleted, not an error for the blank lines.
    script({"delete", "-"},
           "\n  " + ids[1].toUtf8() + "\r\n\n \n"); // Blank lines and blanks are passed over.
    EXPECT_EQ(library->currentRecordList()->GetCount(), 2);
    // A record that is gone answers with an empty text in its place, so the answers still match
    // the ids by position.
    EXPECT_EQ(script({"record-xml", ids[0], ids[1]})[1], "");
}

TEST_F(Scripts, ExportAndImportKeepEveryCharacter)
{
    EXPECT_EQ(script({"new", "Other.qmkp"}), "Other.qmkp");
    // The XML travels out through one script's answer and in through another's standard input, so
    // both directions have to keep the umlaut and the star.
    const QByteArray xml = script({"export", ids[2]}).toString().toUtf8();
    const QString copy = script({"import", "-", "--document", "Other.qmkp"}, xml)[0].toString();
    EXPECT_EQ(script({"read-field", "Title", "--recordId", copy}), "Stars 🌟");

    // A lone byte E9 isn't valid UTF-8, so this text has to be taken as a single-byte encoding, in
    // which it is "é".
    const QByteArray ris = "TY  - JOUR\nAU  - Li, Bo\nTI  - Caf\xe9\nER  - \n";
    EXPECT_EQ(script({"read-field", "Title", "--recordId",
                      script({"import", "-", "--document", "Other.qmkp"}, ris)[0].toString()}),
              "Café");

    script({"close", "--document", "Other.qmkp"});
    EXPECT_EQ(script({"documents"}), QJsonArray{"Thesis.qmk"});
}

TEST_F(Scripts, AnImportIsAnsweredInItsOrderAndListedInTheListsOrder)
{
    // The order given is Young, Adams, Li, so it differs from the alphabetical one and the two
    // orders can be told apart.
    const QByteArray ris = "TY  - JOUR\nAU  - Young, Al\nER  - \n"
                           "TY  - JOUR\nAU  - Adams, Bo\nER  - \n"
                           "TY  - JOUR\nAU  - Li, Cy\nER  - \n";
    const QJsonArray imported = script({"import", "-", "--document", "Thesis.qmk"}, ris).toArray();
    ASSERT_EQ(imported.size(), 3);
    // No input at all: the answer is an empty array, not null, and a message says why nothing was
    // imported.
    const Outcome none = attempt({"import", "-", "--document", "Thesis.qmk"});
    EXPECT_EQ(none.output, "[]\n");
    EXPECT_EQ(none.error, "qmscript: The text to import is empty.\n");
    EXPECT_EQ(script({"read-field", "Author", "--recordId", imported[0].toString()}), "Young, Al");
    // By author, as the list's heading says it is.
    EXPECT_THAT(TextsOf(*library->currentRecordList(), Field::Author),
                testing::ElementsAre("Adams, Bo", "Li, Cy", "Young, Al"));
}

TEST_F(Scripts, ShownRecordsAreListedInTheListsOrder)
{
    ASSERT_TRUE(script({"show", ids[0], ids[2], "--window", "Thesis.qmk"}).isNull());
    // By author, as the list's heading says it is, and not in the order given.
    EXPECT_THAT(TextsOf(*library->currentRecordList(), Field::Author),
                testing::ElementsAre("Müller, Ute", "Smith, Jane"));
    EXPECT_FALSE(library->showingAllReferences());

    // Only a shown one can be selected, and the script hears of the other.
    const Outcome highlighted = attempt({"highlight", ids[1], ids[2], "--window", "Thesis.qmk"});
    EXPECT_EQ(highlighted.exitCode, 0);
    EXPECT_EQ(highlighted.error, "qmscript: 1 record not shown in “Thesis.qmk” was not selected, as only a "
                                 "shown record can be.\n");
    EXPECT_EQ(script({"get", "selected", "--document", "Thesis.qmk"}), QJsonArray{ids[2]});
}

// What the window says it shows, and the group that the pane selects: none for a list of another's choice.
TEST_F(Scripts, TheStatusLineAndTheGroupsPaneNameTheListThatIsShown)
{
    ASSERT_TRUE(
        script({"post", ids[0], ids[1], "--window", "Thesis.qmk", "--type", "custom", "--group", "Pair"})
            .isNull());
    auto* groups = library->providers().find<ILibraryGroups>();
    // Read right after the post, while the new group is the current one. The steps below use it to
    // come back to the group.
    const std::string pair = groups->currentGroup().id;
    const QList<OGroupView*> views = library->window()->findChildren<OGroupView*>();
    const auto* pane = *std::ranges::find_if(views, &QWidget::isVisible); // Not another list of groups.
    const auto* counts = library->window()->findChild<QStatusBar*>()->findChildren<QLabel*>().front();
    const auto selectedRows = [pane] {
        QStringList names;
        for (const QModelIndex& index : pane->selectionModel()->selectedIndexes())
            names << index.data(Qt::DisplayRole).toString();
        return names;
    };
    // The first number is how many are shown and the second the size of the library, so
    // arg(2).arg(3) gives "Showing 2 of 2 references in the group (All References: 3)".
    const QString inPair = "Showing %1 of 2 references in the group (All References: %2)";
    // The steps run in this order, and each starts from what the last one left: the import makes
    // the library 4 records large, which the step after it counts.
    const struct {
        const char* command;
        std::function<void()> run;
        QString status;
        QStringList selected;
    } cases[] = {
        {"post", [] {}, inPair.arg(2).arg(3), {"Pair"}},
        {"show",
         [&] { script({"show", ids[2], "--window", "Thesis.qmk"}); },
         "Showing 1 of 3 references.",
         {}},
        {"a click on the group", [&] { groups->selectGroup(pair); }, inPair.arg(2).arg(3), {"Pair"}},
        {"Show Selected References",
         [&] {
             // The command shows what is selected, so a single record is selected first and one of
             // three is expected.
             script({"highlight", ids[1], "--window", "Thesis.qmk"});
             CommandRouter::shared().run("references.showSelected", library->window());
         },
         "Showing 1 of 3 references.",
         {}},
        {"import",
         [&] { script({"import", "-", "--document", "Thesis.qmk"}, "TY  - JOUR\nAU  - Li, Bo\nER  - \n"); },
         "Showing 1 of 4 references.",
         {}},
        {"the group again", [&] { groups->selectGroup(pair); }, inPair.arg(2).arg(4), {"Pair"}},
    };
    for (const auto& step : cases) {
        step.run();
        // The status line may be brought up to date after the command has returned, so its text is
        // awaited, with the step's name in the message if it doesn't come.
        EXPECT_TRUE(QTest::qWaitFor([&] { return counts->text() == step.status; }, 5'000))
            << step.command << ": " << counts->text().toStdString();
        EXPECT_EQ(selectedRows(), step.selected) << step.command;
    }
}

TEST_F(Scripts, ALongAnswerIsPrintedAsAShortOneIs)
{
    constexpr int kCount = 2'000; // Their ids are past what a reply carries itself.
    QByteArray ris;
    for (int i = 0; i < kCount; ++i)
        ris += "TY  - JOUR\nTI  - Title " + QByteArray::number(i) + "\nER  - \n";
    const Outcome outcome = attempt({"import", "-", "--document", "Thesis.qmk"}, ris);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.error;

    const QJsonArray answer = outcome.answer.toArray();
    ASSERT_EQ(answer.size(), kCount);
    std::vector<RecordId> records;
    for (const QJsonValue& id : answer)
        records.push_back(*FindRecord(id.toString().toStdString()));
    // The last id belongs to the last record sent, so the order held over the whole length.
    EXPECT_EQ(script({"read-field", "Title", "--recordId", answer.last().toString()}), "Title 1999");
    const std::string json = IdsAnswer(records).json();
    // json() wraps the answer in an array of its own. Taking off the first and last character
    // turns [["a","b"]] into ["a","b"], which is what the script prints, followed by a line end.
    EXPECT_EQ(outcome.output.toStdString(), json.substr(1, json.size() - 2) + '\n');
}

// An export, a formatted text or a list of records' texts goes into the answer file a piece at a time, and
// reads as Qt would have written it.
TEST_F(Scripts, ATextIsAnsweredAsQtWritesIt)
{
    // Holds the characters that JSON has to escape, a tab, quotes and a backslash, together with
    // text that takes two, three or four bytes in UTF-8 or is best left as it is.
    const QString odd = script({"library-write", "--document", "Thesis.qmk", "--content",
                                QString::fromStdString(RecordXmlDocument(MakeRecord(
                                    {{Field::Title, L"Tab\there, \"quoted\", back\\slash, Größe 🌟"},
                                     {Field::Year, L"2001"}})))})[0]
                            .toString();
    const std::string xml = "back\\slash, Größe 🌟";
    const struct {
        QStringList command;
        std::string holds;
    } cases[] = {
        {{"export", odd}, xml},
        {{"library-export", "--document", "Thesis.qmk"}, xml},
        {{"formatted", odd, ids[0]}, "Gr\\u246?\\u223?e"},
        {{"record-xml", ids[0], odd}, xml},
        {{"fields", odd, ids[0]}, "Short Title"},
    };
    for (const auto& [command, holds] : cases) {
        const Outcome outcome = attempt(command);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
        // Parses what was printed and lets Qt write it again. If the two differ by a byte, the
        // application escaped something in another way than Qt does.
        const QByteArray json = QJsonDocument(QJsonArray{outcome.answer}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(outcome.output, json.mid(1, json.size() - 2) + '\n') << command[0].toStdString();
        // The expected part is escaped like the output before it is looked for: back\slash becomes
        // ["back\\slash"], and the two characters at each end are dropped.
        EXPECT_THAT(outcome.output.toStdString(),
                    HasSubstr(QJsonDocument(QJsonArray{QString::fromStdString(holds)})
                                  .toJson(QJsonDocument::Compact)
                                  .mid(2)
                                  .chopped(2)
                                  .toStdString()))
            << command[0].toStdString();
    }
}

TEST_F(Scripts, ABibliographyIsWrittenInTheStyleAskedFor)
{
    script({"bibliography", "-", "--style", "APA 6th", "--file", "refs.rtf"}, ids.join('\n').toUtf8());
    // Names the same file as the line before. The content checked next has to be that of the first
    // command.
    script({"bibliography", "-", "--file", "refs.rtf"}, ""); // Of no records, which writes nothing.
    EXPECT_THAT(ContentsOf(folder / "refs.rtf"), HasSubstr("Smith, J. (2001). Cell growth."));
    // Author, year and record number, the form that the manuscript command reads.
    EXPECT_EQ(script({"temporary-citations", ids[0]}), "{Smith, 2001 #1}");
}

// Without a file, the clipboard holds the same RTF as the file would, and its text, in lines that end in LF,
// and nothing else.
TEST_F(Scripts, ABibliographyOnTheClipboardIsPlainTextAndRtfAlone)
{
    const QByteArray all = ids.join('\n').toUtf8();
    // The file is written only to compare with: the clipboard's RTF has to be identical to it.
    script({"bibliography", "-", "--style", "APA 6th", "--file", "refs.rtf"}, all);
    script({"bibliography", "-", "--style", "APA 6th"}, all);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // Exact in both directions, so a further format on the clipboard fails the test too.
    EXPECT_THAT(copied->formats(), testing::UnorderedElementsAre("text/plain", "text/rtf"));
    EXPECT_EQ(copied->data("text/rtf").toStdString(), ContentsOf(folder / "refs.rtf"));
    const QString text = copied->text();
    EXPECT_THAT(text.toStdString(), HasSubstr("Smith, J. (2001). Cell growth.\n"));
    EXPECT_THAT(text.toStdString(), HasSubstr("Müller, U. (2001). Stars 🌟.\n"));
    EXPECT_FALSE(text.contains('\r'));
}

TEST_F(Scripts, ABibliographyReplacesNoLibraryThatIsOpenNorItsLogsOrDataFolderButOneThatIsNot)
{
    // A second name for the open library. A check that compares names alone would let it through
    // and write over the library.
    std::filesystem::create_symlink("Thesis.qmk", (folder / "refs.rtf").native());
    // Has to exist for "Sub/../Thesis.qmk" to lead back to the library.
    std::filesystem::create_directory((folder / "Sub").native());
    const std::string isOpen =
        "“Thesis.qmk” is a library that is open, so it can't be replaced. Choose another name.";
    // The same library by its name, by a detour, by its full path and through the link, and then
    // the files that go with it: SQLite's "-wal" and "-shm" and the data folder.
    const struct {
        QString file;
        std::string told;
    } cases[] = {
        {"Thesis.qmk", isOpen},
        {"Sub/../Thesis.qmk", isOpen},
        {folder.path().qstring() + "/Thesis.qmk", isOpen},
        {"refs.rtf", isOpen},
        {"Thesis.qmk-wal", "“Thesis.qmk-wal” belongs to “Thesis.qmk”, a library that is open"},
        {"Thesis.qmk-shm", "“Thesis.qmk-shm” belongs to “Thesis.qmk”"},
        {"Thesis.Data", "“Thesis.Data” belongs to “Thesis.qmk”"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = attempt({"bibliography", ids[0], "--file", c.file});
        EXPECT_EQ(outcome.exitCode, 1) << c.file.toStdString();
        EXPECT_THAT(outcome.error, HasSubstr(c.told));
    }
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());

    // Replacing a library that isn't open is what the script asked for.
    script({"new", "Old.qmk"});
    script({"close", "--document", "Old.qmk"});
    script({"bibliography", ids[0], "--file", "Old.qmk"});
    EXPECT_THAT(ContentsOf(folder / "Old.qmk"), HasSubstr("Cell growth"));

    script({"close", "--document", "Thesis.qmk"});
    // Opened afresh from the disk, to show that none of the refused commands touched the file.
    script({"open", "Thesis.qmk"});
    EXPECT_EQ(script({"get", "all", "--document", "Thesis.qmk"}).toArray().size(), 3);
}

TEST_F(Scripts, AManuscriptAnswersEachCitationAndThenTheWhole)
{
    const QJsonArray answer =
        script({"manuscript", "-"}, "One {Smith, 2001 #1}.\nTwo {Smith, 2001 #2} and {Muller, 2001}.")
            .toArray();
    // Three citations, in the order of the text, and then the whole manuscript.
    ASSERT_EQ(answer.size(), 4);
    // A citation's answer is a complete RTF text of its own, without the words around it in the
    // manuscript.
    EXPECT_THAT(
        answer[0].toString().toStdString(),
        testing::AllOf(testing::StartsWith("{\\rtf1"), HasSubstr("Smith"), testing::Not(HasSubstr("One"))));
    // The whole has the text with its citations formatted, and the title of a cited work, which
    // the text itself doesn't mention.
    EXPECT_THAT(answer[3].toString().toStdString(),
                testing::AllOf(HasSubstr("Two ("), HasSubstr("Cells divide")));
}

TEST_F(Scripts, MovingTheSelectionKeepsTheUnsavedEditsOfQuickEdit)
{
    script({"highlight", ids[0], "--window", "Thesis.qmk"});
    IReferenceEditor* pane = library->providers().find<IReferenceEditors>()->getQuickEditControllerForRecord(
        library->viewedRecord());
    // Leaves an edit in the pane that hasn't been saved.
    ASSERT_TRUE(pane && pane->doAttachUrl(L"https://example.org/", false));
    // Selecting another record would normally replace what the pane holds. The exit code isn't
    // looked at, as the test is about the edit alone.
    attempt({"highlight", ids[1], "--window", "Thesis.qmk"});
    EXPECT_EQ(pane->record().GetField(Field::Url).text(), L"https://example.org/");
}

TEST_F(Scripts, ADeletedRecordTakesItsUnsavedEditsWithIt)
{
    script({"highlight", ids[0], "--window", "Thesis.qmk"});
    IReferenceEditor* pane = library->providers().find<IReferenceEditors>()->getQuickEditControllerForRecord(
        library->viewedRecord());
    ASSERT_TRUE(pane && pane->doAttachUrl(L"https://example.org/", false));
    const Outcome deleted = attempt({"delete", ids[0]});
    EXPECT_EQ(deleted.exitCode, 0);
    EXPECT_EQ(deleted.error, "");
    // The record went without a question about its unsaved edit, which neither the script nor the
    // user is told of.
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 2);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// A window that can't close keeps its record, and every record deleted with it keeps its edits.
TEST_F(Scripts, ADeleteThatAWindowStopsLosesNoEdit)
{
    // Looked up before anything is deleted, to find the editors again afterwards.
    const RecordId edited = *FindRecord(ids[0].toStdString()), busy = *FindRecord(ids[1].toStdString());
    library->editReferences(ListOf({edited, busy}));
    auto* editors = library->providers().find<IReferenceEditors>();
    IReferenceEditor* window = editors->getOpenRefWinCon(edited);
    ASSERT_TRUE(window && window->doAttachUrl(L"https://example.org/", false));
    // The application takes no script while a dialog holds it, and a window is kept busy by its own: one
    // made modal once it shows holds the window alone, as a save under way does.
    auto* dialog = new QDialog(editors->getOpenRefWinCon(busy)->recordView()->window());
    dialog->show();
    dialog->setModal(true);
    ASSERT_FALSE(QApplication::activeModalWidget());

    // The record that could go is named before the busy one, so deleting them one by one would
    // already have lost it when the second was refused.
    const Outcome deleted = attempt({"delete", ids[0], ids[1]});
    EXPECT_EQ(deleted.exitCode, 1);
    EXPECT_THAT(deleted.error, HasSubstr("stays open, so no record was deleted"));
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 3);
    // The same editor object as before: the window wasn't closed and opened again on the way.
    ASSERT_EQ(editors->getOpenRefWinCon(edited), window);
    EXPECT_EQ(window->record().GetField(Field::Url).text(), L"https://example.org/");
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());

    // Once the window can close, both go.
    dialog->hide();
    EXPECT_EQ(script({"delete", ids[0], ids[1]}), QJsonValue());
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 1);
    EXPECT_FALSE(editors->getOpenRefWinCon(edited));
}

TEST_F(Scripts, AFailureIsToldToTheScriptAndNotToTheUser)
{
    // Its content must be unchanged at the end, after the bibliography commands that name this
    // file and fail.
    folder.write("refs.rtf", "former");
    // An archive whose entry holds more than it claims, which the expansion stops: why is reported before the
    // opening fails.
    CZipWriter writer;
    writer.AddEntry("PDF/a.pdf", std::string(100'000, 'x'));
    std::string damaged = writer.SaveToBytes();
    // Both places where a ZIP file states an entry's uncompressed size: offset 22 of the local
    // header and offset 24 of the central directory's entry. The bytes E8 03 00 00 are 1,000 in
    // little-endian order, against 100,000 held. The length is given because the text contains
    // zeros.
    for (const std::size_t at : {std::size_t(22), damaged.find("PK\1\2") + 24})
        damaged.replace(at, 4, std::string("\xE8\x03\0\0", 4));
    folder.write("Damaged.qmkx", damaged);
    script({"new", "Old.qmk"});
    script({"close", "--document", "Old.qmk"});
    // Opening it now raises a question, which the case for "Old.qmk" below expects to be told to
    // the script.
    MakeFirstVersion(folder / "Old.qmk");
    const struct {
        QStringList arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"frobnicate"}, 2, "no command"},
        {{"get", "all"}, 2, "needs --document"},
        {{"find", "a", "b"}, 2, "does not take"},
        {{"show", "--window", "Thesis.qmk"}, 2, "show needs ID."},
        {{"get", "all", "--document", "None.qmk"}, 1, "No library named"},
        {{"find", "cell", "--constraint", "selcted"}, 1, "none of"},
        {{"delete", ids[0], "junk"}, 1, "\"junk\" is no record id. A record is named by the id that find"},
        {{"read-field", "Title", "--recordId", QString(ids[0]).replace("recNum=\"1\"", "recNum=\"99\"")},
         1,
         "No open library has the record <RecordID"},
        {{"write-field", "Colour", "--recordId", ids[0], "--contents", "x"}, 1, "no field"},
        {{"write-field", "Reference Type", "--recordId", ids[0], "--contents", "Book"},
         1,
         "with write-record"},
        {{"find", "cell", "--field", "Colour"}, 1, "No reference type has a field \"Colour\"."},
        {{"write-record", "<record", "--RecID", ids[0]}, 1, "not the XML of a record"},
        {{"bibliography", ids[0], "--style", "None", "--file", "refs.rtf"},
         1,
         "\"None\". The command styles"},
        {{"bibliography", ids[0], "--file", "no/such/folder.rtf"},
         1,
         "folder.rtf” could not be written: No such file or directory."},
        {{"bibliography", ids[0], "--file", "."}, 1, "could not be written: Is a directory."},
        // A question that the script can't answer is told as one.
        {{"open", "Old.qmk"},
         1,
         "would have asked this, which a script can't answer:\n\nThis library was made"},
        {{"open", "Missing.qmk"}, 1, "Missing.qmk"},
        {{"open", "Damaged.qmkx"}, 1, "The compressed file is damaged."},
        {{"new", "Thesis.qmk"}, 1, "Thesis.qmk already exists"},
        {{"new", "no/such/Thesis.qmk"}, 1, "There is no folder"},
        // Not a library beside the folder, named after it.
        {{"new", "Sub/"}, 1, "new needs the name of the library's file, such as “Sub/Refs.qmk”."},
        {{"new", ""}, 1, "such as “Refs.qmk”"},
        {{"new", "Mail.qmkx"}, 1, "A compressed library is made from a library's window"},
        {{"query", "Smith"}, 1, "not the XML of a query"},
        {{"import", "refs.rtf", "--document", "Thesis.qmk"},
         1,
         "not for a file. To import the file, give it on"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = attempt(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.message;
        EXPECT_THAT(outcome.error, HasSubstr(c.message));
    }
    const CPath locked = folder / "Locked";
    ASSERT_TRUE(std::filesystem::create_directory(locked.native()));
    // Takes the right to write from the folder, so the library can't be created in it.
    std::filesystem::permissions(locked.native(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // Switched on around this one command, so that the rest of the test isn't held to the
    // permissions.
    ObeyPermissions(true);
    const Outcome outcome = attempt({"new", "Locked/Thesis.qmk"});
    ObeyPermissions(false);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.error, HasSubstr("not full, write-protected, or damaged"));
    {
        // No file may grow beyond 0 bytes, as on a full disk. The block limits this to one
        // command.
        const FileSizeLimit full(0);
        EXPECT_THAT(attempt({"new", "Full.qmkp"}).error, HasSubstr("Full.qmkp/Full.qmk)"));
    }
    // The failed command leaves no half-made package behind.
    EXPECT_FALSE(std::filesystem::exists((folder / "Full.qmkp").native()));
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 3);
    EXPECT_EQ(ContentsOf(folder / "refs.rtf"), "former");

    // With nothing listening the script can't reach the application, and has to end with a
    // failure, not wait.
    Platform::EventEndpoint::shared().close();
    EXPECT_EQ(attempt({"documents"}).exitCode, 1);
}

TEST_F(Scripts, AReadOnlyLibraryIsRefusedBeforeAnythingChanges)
{
    script({"new", "Locked.qmk"});
    // The record is added while the library can still be written; the file is made read-only after
    // it has been closed.
    const QString locked =
        script({"import", "-", "--document", "Locked.qmk"}, "TY  - JOUR\nTI  - Kept\nER  - \n")[0].toString();
    script({"close", "--document", "Locked.qmk"});
    QFile::setPermissions((folder / "Locked.qmk").qstring(), QFile::ReadOwner);
    ObeyPermissions(true);
    const Outcome opened = attempt({"open", "Locked.qmk"});
    ObeyPermissions(false);
    // As the user would be told.
    EXPECT_EQ(opened.answer, "Locked.qmk");
    // Opening succeeds, and what an alert would have said comes on standard error, where each of
    // its two lines gets the prefix.
    EXPECT_EQ(opened.error,
              "qmscript: The library \"Locked.qmk\" is read-only.\nqmscript: You can browse, search "
              "and cite its references, but not change them.\n");
    const QStringList changes[] = {
        {"write-field", "Title", "--recordId", locked, "--contents", "Lost"},
        {"write-record", "<record><titles><title>Lost</title></titles></record>", "--RecID", locked},
        {"delete", ids[0], locked}, // Of a library that may be changed too: neither loses any.
        {"import", "-", "--document", "Locked.qmk"},
        {"create", "--in", "Locked.qmk", "--with", "<record><titles><title>New</title></titles></record>"},
        {"post", locked, "--window", "Locked.qmk", "--type", "custom"},
    };
    for (const QStringList& change : changes) {
        // The same input goes to every command, though only the import names "-" to read it.
        const Outcome outcome = attempt(change, "TY  - JOUR\nTI  - New\nER  - \n");
        EXPECT_EQ(outcome.exitCode, 1) << change[0].toStdString();
        EXPECT_THAT(outcome.error, HasSubstr("\"Locked.qmk\" is read-only")) << change[0].toStdString();
    }
    EXPECT_EQ(script({"read-field", "Title", "--recordId", locked}), "Kept");
    EXPECT_EQ(script({"get", "all", "--document", "Locked.qmk"}).toArray().size(), 1);
    // The record of the writable library, named first in the delete, is still there: the refusal
    // came before any deletion.
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 3);
}

// A shared library's copy that its owner lets the account only read is named by its owner, as its window is,
// not by the name of its file.
TEST_F(Scripts, AReadOnlySharedCopyIsNamedAsItsWindowIs)
{
    // The file's name has nothing in common with the owner's, so the message shows which of the
    // two was used.
    const CPath copy = folder / "f66173dd.qmtl";
    {
        CBasePtr<OVServices::IDatabase> database;
        ASSERT_EQ(GetDatabaseService()->CreateDatabase(copy.utf8(), database), Status::Ok);
        // The stored owner is what makes this a shared library's copy with a name of its own.
        ASSERT_EQ(GetDatabaseExtension()->SetDatabaseProperty(
                      *database, OVServices::DatabaseProperty::SharedLibraryOwner, "ann@example.invalid"),
                  Status::Ok);
        ASSERT_EQ(database->Close(), Status::Ok);
    }
    QFile::setPermissions(copy.qstring(), QFile::ReadOwner);
    ObeyPermissions(true);
    (void)attempt({"open", "f66173dd.qmtl"});
    ObeyPermissions(false);
    // The owner's name also serves to address the library in a command.
    const Outcome outcome =
        attempt({"import", "-", "--document", "ann@example.invalid"}, "TY  - JOUR\nTI  - Lost\nER  - \n");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.error, HasSubstr("The library \"ann@example.invalid\" is read-only"));
}

// What only lays out its window, which can't be stored where it was, goes unsaid.
TEST_F(Scripts, ALibraryThatHasGoneClosesWithoutAWord)
{
    script({"new", "Gone.qmk"});
    // The file goes while its window is still open, so whatever the closing tries to store has
    // nowhere to go.
    std::filesystem::remove((folder / "Gone.qmk").native());
    const Outcome closed = attempt({"close", "--document", "Gone.qmk"});
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_EQ(closed.error, "");
    EXPECT_EQ(script({"documents"}), QJsonArray{"Thesis.qmk"});
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

TEST_F(Scripts, AWindowShowsSelectsAndGroupsTheRecordsOfItsOwnLibraryAlone)
{
    script({"new", "Other.qmk"});
    const QString other =
        script({"import", "-", "--document", "Other.qmk"}, "TY  - JOUR\nTI  - Elsewhere\nER  - \n")[0]
            .toString();
    // Each command mixes a record of the window's library with one of another. The whole command
    // is refused, not carried out for the part that fits.
    const QStringList commands[] = {{"show", ids[0], other, "--window", "Thesis.qmk"},
                                    {"highlight", ids[0], other, "--window", "Thesis.qmk"},
                                    {"post", ids[0], other, "--window", "Thesis.qmk", "--type", "custom"}};
    for (const QStringList& command : commands) {
        const Outcome outcome = attempt(command);
        EXPECT_EQ(outcome.exitCode, 1) << command[0].toStdString();
        EXPECT_THAT(outcome.error, HasSubstr("is in “Other.qmk”, not in “Thesis.qmk”."))
            << command[0].toStdString();
    }
    // The list still has all three records, so "show" changed nothing, and the null below means
    // that "post" made no group.
    EXPECT_EQ(library->currentRecordList()->GetCount(), 3);
    EXPECT_EQ(script({"groups", "--window", "Thesis.qmk", "--type", "custom"}), QJsonValue());
}

TEST_F(Scripts, TwoLibrariesOfOneNameAreToldApartByTheirPaths)
{
    // Both libraries are open under the same file name, in different folders.
    for (const char* sub : {"A", "B"}) {
        std::filesystem::create_directory((folder / sub).native());
        script({"new", QString(sub) + "/Same.qmk"});
    }
    // A part of the path is enough to tell them apart.
    script({"import", "-", "--document", "B/Same.qmk"}, "TY  - JOUR\nTI  - In B\nER  - \n");
    const Outcome both = attempt({"get", "all", "--document", "Same.qmk"});
    EXPECT_EQ(both.exitCode, 1);
    // The message gives both full paths, so that the script's author can take one of them for the
    // next command.
    EXPECT_THAT(both.error,
                testing::AllOf(HasSubstr("libraries of the name \"Same.qmk\" are "), HasSubstr("/A/Same.qmk"),
                               HasSubstr("/B/Same.qmk"), testing::EndsWith(". Name one by its path.\n")));
    // The import reached the library in B alone. The empty one answers with an empty array, not
    // null.
    EXPECT_EQ(script({"get", "all", "--document", "A/Same.qmk"}), QJsonArray());
    EXPECT_EQ(script({"get", "all", "--document", (folder / "B/Same.qmk").qstring()}).toArray().size(), 1);
}

} // namespace
