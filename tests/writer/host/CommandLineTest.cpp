/*
 * Runs the word processor as a child process and judges it by its exit code, what it prints and
 * the files it leaves. The fixture lays out an installation in a temporary folder, with the sample
 * add-in under the name that the host expects, and saves a small document as input. Most tests
 * start the program with a list of steps and wait for its end; those that need it to stay open
 * start it themselves, wait until it can be reached or has reported, and then end it by a signal.
 */
#include "platform/Folders.h"
#include "platform/events/EventConnection.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "support/TemporaryFolder.h"
#include "support/writer/WordFixture.h"
#include "wordapi/AddIn.h"

#include <QProcess>
#include <QTest>
#include <gmock/gmock.h>

#include <csignal>

using namespace Platform;
using testing::HasSubstr;
using testing::Not;

namespace {

// The real program, installed in a tree of its own with the sample add-in beside it.
class CommandLine : public testing::Test {
protected:
    CommandLine()
    {
        namespace fs = std::filesystem;
        const fs::path modules = (folder / "lib/quillmark").native();
        fs::create_directories(modules);
        fs::create_directories(program.native().parent_path());
        // Copied and not linked, as the path of a running program has its links resolved and would
        // lead back to the folder it was built in.
        fs::copy_file(CPath(Folders::programs() + "/qmwrite").native(), program.native());
        for (const auto& library : fs::directory_iterator(CPath(Folders::modules()).native())) {
            if (library.path().extension() == ".so")
                fs::create_symlink(library, modules / library.path().filename());
        }
        fs::create_symlink(CPath(QCoreApplication::applicationDirPath() + "/sample_addin.so").native(),
                           modules / Word::kAddInFileName);
        // As an installed suite has it.
        const fs::path startup = (folder / "share/qmwrite/Startup/Word").native();
        fs::create_directories(startup);
        // A relative link is resolved from the folder that holds it: four steps up from
        // share/qmwrite/Startup/Word is the root of the installation, where lib begins.
        fs::create_symlink(fs::path("../../../../lib/quillmark") / Word::kAddInFileName, startup / "add-in");
        const Word::DocumentPtr document = word.add(L"text");
        word.save(document, in);
        // Closed here, so that the program under test finds the file free.
        word.close(document);
    }

    // Adds the output file to the arguments, waits for the end and gives the exit code. A crash is
    // told apart from an ordinary exit with a failure code by the exit status.
    int run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM"); // It must do without a display by itself.
        process.setProcessEnvironment(environment);
        process.start(program.qstring(), arguments + QStringList{"--save-as", out.qstring()});
        EXPECT_TRUE(process.waitForFinished(120'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        errors = process.readAllStandardError().toStdString();
        return process.exitCode();
    }

    WordFixture word;
    TemporaryFolder folder;
    const CPath program = folder / "bin/qmwrite";
    const CPath in = folder / "in.docx";
    const CPath out = folder / "out.docx";
    // What the last call of run found on standard error; the next call replaces it.
    std::string errors;
};

TEST_F(CommandLine, SavesOnceEachStepHasFinished)
{
    const std::string before = ContentsOf(in);
    // Choosing a style writes its name only after a delay, so "now" following "Numbered" shows
    // that the host waits for pending work between steps, and "later" in the file shows that it
    // waits before saving. The old text comes last, as the words are typed at the start of the
    // document.
    EXPECT_EQ(run({in.qstring(), "--style", "Numbered", "--run", "QMWriteNow", "--run", "QMInform", "--run",
                   "QMWriteLater"}),
              0);
    // An alert that only informs has nothing to answer, so it is printed and the steps go on.
    EXPECT_EQ(errors, "Finished.\n");
    EXPECT_EQ(word.open(out)->Content()->Text(), L"Numbered now later text\r");
    EXPECT_EQ(ContentsOf(in), before);
}

TEST_F(CommandLine, WritesNothingWhenItWouldHaveToAskOrCannotGoOn)
{
    const Word::DocumentPtr locked = word.addMarkup(
        "<w:p/>", {{"settings", R"(<w:documentProtection w:edit="readOnly" w:enforcement="1"/>)"}});
    word.save(locked, folder / "locked.docx");
    // The names refused as commands do exist: abort is a function of the C library, QMGetLabel a
    // ribbon callback with other parameters, and QMNotAFunction a variable. Finding a symbol is
    // thus not enough to call it.
    const std::pair<QStringList, const char*> cases[] = {
        {{in.qstring(), "--run", "QMAsk", "--run", "QMWriteNow"}, "Which one?"},
        {{in.qstring(), "--run", "QMShowDialog"}, "“Find Citations”"},
        {{in.qstring(), "--style", "Unknown"}, "no style named “Unknown”"},
        {{in.qstring(), "--run", "abort"}, "no command named"},
        {{in.qstring(), "--run", "QMGetLabel"}, "no command named"},
        {{in.qstring(), "--run", "QMNotAFunction"}, "no command named"},
        {{(folder / "locked.docx").qstring(), "--run", "QMWriteNow"}, "protected"},
        {{(folder / "none.docx").qstring()}, "could not be opened"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_EQ(run(arguments), 1) << message;
        EXPECT_THAT(errors, HasSubstr(message));
        EXPECT_FALSE(out.exists());
    }
}

TEST_F(CommandLine, LoadsTheAddInThatAStartupFolderLinksTo)
{
    namespace fs = std::filesystem;
    const fs::path own = (folder / "share/qmwrite/Startup/Word/add-in").native();
    // Not built from the test's temporary folder, so the test removes it itself at the end.
    const fs::path user = fs::path(Folders::applicationData().toStdString()) / "qmwrite/Startup/Word";
    fs::remove(own);
    // The add-in still lies among the modules, so this shows that the link in the startup folder
    // is what gets it loaded.
    EXPECT_EQ(run({in.qstring(), "--run", "QMWriteNow"}), 1);
    EXPECT_THAT(errors, HasSubstr("The add-in is not loaded."));

    fs::create_directories(user);
    // The link has a name of its own, which must not keep the add-in from loading.
    fs::create_symlink((folder / "lib/quillmark").native() / Word::kAddInFileName, user / "Write Now.bundle");
    EXPECT_EQ(run({in.qstring(), "--run", "QMWriteNow"}), 0) << errors;
    fs::remove_all(user);
}

TEST_F(CommandLine, ASecondStartHandsItsFileToTheFirst)
{
    QProcess first;
    first.start(program.qstring(), QStringList());
    // Waits until the first program can be reached. A second one started earlier would find nobody
    // to hand its file to.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return EventEndpoint::shared().connectTo(kWordProcessorProgram) != nullptr; }, 60'000));
    EXPECT_EQ(QProcess::execute(program.qstring(), {in.qstring()}), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // It was started without steps and stays open, so the test has to end it.
    first.kill();
    first.waitForFinished();
}

// SIGTERM, as the end of the desktop's session sends it, leaves as Quit does, without asking: the document
// that was changed is left as it was saved, the add-in is unloaded, and the program ends as after Quit.
class Terminated : public CommandLine {
protected:
    void start(const QStringList& arguments)
    {
        writer.start(program.qstring(), arguments);
        ASSERT_TRUE(writer.waitForStarted());
    }
    void terminate()
    {
        ::kill(static_cast<pid_t>(writer.processId()), SIGTERM);
        ASSERT_TRUE(writer.waitForFinished(30'000));
        // A process that SIGTERM ended by its default action would count as crashed, so a normal
        // exit shows that the program handled the signal and left by itself.
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0);
    }

    QProcess writer;
};

TEST_F(Terminated, AChangedDocumentIsLeftAsItWasSaved)
{
    const std::string before = ContentsOf(in);
    start({in.qstring(), "--run", "QMWriteNow", "--run", "QMTell"});
    // The commands run in order, so this line on the output means that the document has already
    // been changed when the signal is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.readAllStandardOutput().contains("Done."); }, 60'000));
    terminate();
    EXPECT_EQ(ContentsOf(in), before);
    EXPECT_THAT(writer.readAllStandardError().toStdString(), Not(HasSubstr("want to save")));
}

// The build for the oldest host keeps its settings in a relay program, which ends as the add-in is unloaded.
TEST_F(Terminated, TheAddInsRelayEndsWithIt)
{
    namespace fs = std::filesystem;
    fs::create_symlink(CPath(Folders::modules()).native() / "QuillmarkInkw2008.bundle",
                       (folder / "share/qmwrite/Startup/Word/old add-in").native());
    fs::create_symlink(CPath(Folders::programs() + "/qmprefsrelay").native(),
                       (folder / "bin/qmprefsrelay").native());
    start({in.qstring(), "--host-version", "12"});
    qint64 relay = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each try asks the relay's connection for its process number, which is kept for after
            // the program has ended.
            const auto connection = EventEndpoint::shared().connectTo(kPreferencesRelayProgram);
            relay = connection ? connection->peerProcess() : 0;
            return relay > 0;
        },
        60'000));
    terminate();
    // Signal 0 sends nothing and only tells whether the process exists. The relay isn't a child of
    // this test, so it can't be waited for like the program.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(relay), 0) != 0; }, 10'000));
}

} // namespace
