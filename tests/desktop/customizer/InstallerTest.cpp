#include "desktop/customizer/CustomizerWindow.h"
#include "desktop/customizer/HostDiscovery.h"
#include "desktop/customizer/InstallRoots.h"
#include "desktop/customizer/PrivilegedRunner.h"
#include "desktop/customizer/QuillmarkInstaller.h"
#include "desktop/customizer/SuiteInstaller.h"
#include "desktop/customizer/qcController.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/zip/CZipWriter.h"
#include "platform/Folders.h"
#include "platform/Workspace.h"
#include "platform/events/EventEndpoint.h"
#include "support/AlertScript.h"
#include "support/NextDialog.h"
#include "support/TemporaryFolder.h"
#include "support/application/ApplicationTest.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace Customizer;
using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// What an archive of the installed tree holds, in small.
CPath writeSuite(const TemporaryFolder& folder, const std::string& version)
{
    folder.write("suite/Quillmark/bin/quillmark", "#!/bin/sh\n");
    folder.write("suite/Quillmark/lib/quillmark/QMCore.bundle", std::string(100000, 'x'));
    folder.write("suite/Quillmark/share/quillmark/Customizer/Version.txt", version + "\n");
    return folder / "suite/Quillmark";
}

CPath writeArchive(const TemporaryFolder& folder, const std::string& version)
{
    CZipWriter writer;
    writeSuite(folder, version);
    writer.AddFileOrFolder(folder / "suite");
    EXPECT_TRUE(writer.Save(folder / "Quillmark.zip"));
    return folder / "Quillmark.zip";
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class InstallerTest : public testing::Test {
protected:
    InstallerTest() { strApplicationsFolder = (root.path() / "Applications").qstring(); }
    ~InstallerTest() override { strApplicationsFolder.reset(); }

    SuiteInstaller::Outcome install(const CPath& archive)
    {
        SuiteInstaller installer(files, archive.native(), InstalledSuite());
        const std::atomic<bool> cancelled = false;
        const auto outcome = installer.run([](const QString&) {}, cancelled);
        failure = installer.failure();
        return outcome;
    }

    // What installing waited for the disk for.
    std::uint64_t flushedByInstalling(const CPath& archive)
    {
        const std::uint64_t before = Orvane::CP::FlushedSoFar();
        EXPECT_EQ(install(archive), SuiteInstaller::Outcome::Installed);
        return Orvane::CP::FlushedSoFar() - before;
    }

    TemporaryFolder root;
    TemporaryFolder source;
    FileToolbox files;
    QString failure;
    AlertScript alerts;
};

TEST_F(InstallerTest, InstallsIntoTheApplicationsFolderThroughAStagingFolderThatGoes)
{
    source.write("suite/Quillmark/share/applications/quillmark.desktop",
                 "[Desktop Entry]\nName=Quillmark\nExec=quillmark %F\nIcon=quillmark\n");
    source.write("suite/Quillmark/share/icons/hicolor/scalable/apps/quillmark.svg", "<svg/>");
    source.write("suite/Quillmark/share/mime/packages/quillmark.xml", "<mime-info/>");
    EXPECT_EQ(install(writeArchive(source, "7.1.2.7120")), SuiteInstaller::Outcome::Installed);
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.1.2.7120");
    EXPECT_EQ(fs::file_size(InstalledSuite() / "lib/quillmark/QMCore.bundle"), 100000u);
    EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));
    // The desktop lists it, though its folder is on neither the PATH nor the icon theme's.
    const std::string suite = InstalledSuite().string();
    EXPECT_EQ(ContentsOf(CPath(Platform::Folders::applicationData() + "/applications/quillmark.desktop")),
              "[Desktop Entry]\nName=Quillmark\nExec=\"" + suite + "/bin/quillmark\" %F\nIcon=" + suite +
                  "/share/icons/hicolor/scalable/apps/quillmark.svg\n");
    EXPECT_EQ(ContentsOf(CPath(Platform::Folders::applicationData() + "/mime/packages/quillmark.xml")),
              "<mime-info/>");

    // Over an older copy, which goes only once the new one is whole.
    const TemporaryFolder newer;
    EXPECT_EQ(install(writeArchive(newer, "7.1.3")), SuiteInstaller::Outcome::Installed);
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.1.3");
    EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));
}

// A first copy as well as one that replaces another: a crash after it was reported installed leaves it whole.
TEST_F(InstallerTest, EveryCopyIsOnTheDiskBeforeItIsReportedInstalled)
{
    const CPath archive = writeArchive(source, "7.1");
    // Its 3 files, the 9 folders that received their names (the applications folder, the staging folder and
    // the 7 folders of the copy), and the applications folder again, once the copy has its name.
    EXPECT_EQ(flushedByInstalling(archive), 13u);
    EXPECT_EQ(flushedByInstalling(archive), 13u);
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.1");
}

// Stopped at any moment, an install over another copy leaves one of the two in place: the new copy takes the
// old one's place in one step, where the old one was first moved aside under another name.
TEST_F(InstallerTest, ANewCopyTakesTheOldOnesPlaceInOneStep)
{
    ASSERT_EQ(install(writeArchive(source, "7.0")), SuiteInstaller::Outcome::Installed);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    ASSERT_GE(inotify_add_watch(watch, ApplicationsFolder().c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    const TemporaryFolder newer;
    ASSERT_EQ(install(writeArchive(newer, "7.1")), SuiteInstaller::Outcome::Installed);
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.1");

    std::vector<std::string> movedAway;
    alignas(inotify_event) char events[16384];
    for (ssize_t size; (size = ::read(watch, events, sizeof events)) > 0;) {
        for (const char* at = events; at < events + size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && (event->mask & IN_MOVED_TO) && event->name != std::string("Quillmark R7"))
                movedAway.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    EXPECT_THAT(movedAway, testing::IsEmpty());
    EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));
}

TEST_F(InstallerTest, AnArchiveWithAnAbsoluteNameIsRefused)
{
    CZipWriter writer;
    writeSuite(source, "7.1");
    writer.AddFileOrFolder(source / "suite");
    writer.AddEntry("/etc/quillmark-installed", "x", CZipWriter::Method::Store);
    ASSERT_TRUE(writer.Save(source / "Quillmark.zip"));
    EXPECT_EQ(install(source / "Quillmark.zip"), SuiteInstaller::Outcome::Failed);
    EXPECT_THAT(failure.toStdString(), HasSubstr("holds names that lead out of its folder"));
    EXPECT_FALSE(fs::exists(InstalledSuite()));
}

// Where the applications folder needs rights, here one that can't be changed until they lift that, the suite
// is unpacked in a private folder and copied in with them: it is that copy which is on the disk before it
// takes its place, and the private one is never waited for.
TEST_F(InstallerTest, ACopyMadeWithRightsIsTheOneFlushed)
{
    const QString folder = QString::fromStdString(ApplicationsFolder().string());
    fs::create_directories(ApplicationsFolder());
    const auto lock = [&] { return QProcess::execute("chattr", {"+i", folder}) == 0; };
    const auto unlock = qScopeGuard([&] { QProcess::execute("chattr", {"-i", folder}); });
    if (!lock())
        GTEST_SKIP() << "No folder can be made immutable here.";
    int asked = 0;
    const PrivilegedRunner::Scoped runner(
        [&](const QString& program, const QStringList& arguments, QByteArray&) {
            ++asked;
            QProcess::execute("chattr", {"-i", folder});
            return QProcess::execute(program, arguments);
        });
    const CPath archive = writeArchive(source, "7.1");
    EXPECT_EQ(flushedByInstalling(archive), 13u);
    ASSERT_TRUE(lock());
    EXPECT_EQ(flushedByInstalling(archive), 13u);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.1");
    EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));
}

TEST_F(InstallerTest, AFolderThatNeedsRightsAsksForThemOnceAndSaysWhyItFailed)
{
    root.write("file", "");
    strApplicationsFolder = (root.path() / "file/Applications").qstring();
    const CPath archive = writeArchive(source, "7");
    // The last: the rights were given, and the folder still could not be made.
    for (const auto& [answer, why] :
         {std::pair{PrivilegedRunner::kRefused, "Administrator rights were not given."},
          {PrivilegedRunner::kNoWay, "pkexec is not installed."},
          {1, "could not be copied to"}}) {
        int asked = 0;
        const PrivilegedRunner::Scoped runner(
            [answer, &asked](const QString&, const QStringList&, QByteArray&) {
                ++asked;
                return answer;
            });
        files.dethenticate();
        EXPECT_EQ(install(archive), SuiteInstaller::Outcome::Failed);
        EXPECT_THAT(failure.toStdString(), HasSubstr(why));
        EXPECT_EQ(asked, 1) << why;
    }
}

TEST_F(InstallerTest, ADamagedArchiveLeavesTheInstalledCopyAsItWas)
{
    ASSERT_EQ(install(writeArchive(source, "7.0")), SuiteInstaller::Outcome::Installed);
    for (const std::string bytes : {"not an archive", ""}) {
        const CPath damaged = source.write("damaged.zip", bytes);
        EXPECT_EQ(install(damaged), SuiteInstaller::Outcome::Failed);
        EXPECT_THAT(failure.toStdString(), HasSubstr("damaged.zip"));
        EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.0");
        EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));
    }
    EXPECT_EQ(install(source / "missing.zip"), SuiteInstaller::Outcome::Failed);
}

// The files are unpacked several at once; one damaged file, wherever it lies, fails the whole install.
TEST_F(InstallerTest, ADamagedFileAmongManyLeavesTheInstalledCopyAsItWas)
{
    ASSERT_EQ(install(writeArchive(source, "7.0")), SuiteInstaller::Outcome::Installed);
    constexpr int kModules = 24;
    CZipWriter writer;
    writer.AddEntry("Quillmark/bin/quillmark", "#!/bin/sh\n", CZipWriter::Method::Store);
    for (int module = 0; module < kModules; ++module)
        writer.AddEntry("Quillmark/lib/quillmark/module" + std::to_string(module),
                        "module " + std::to_string(module) + ':' + std::string(1000 + module * 48'000, 'm'),
                        module % 2 ? CZipWriter::Method::Store : CZipWriter::Method::Deflate);
    writer.AddEntry("Quillmark/share/quillmark/Customizer/Version.txt", "7.1\n", CZipWriter::Method::Store);
    const std::string whole = writer.SaveToBytes();
    ASSERT_EQ(install(source.write("whole.zip", whole)), SuiteInstaller::Outcome::Installed);
    EXPECT_EQ(fs::file_size(InstalledSuite() / "lib/quillmark/module23"), 23 * 48'000u + 1000 + 10);
    ASSERT_EQ(install(writeArchive(source, "7.0")), SuiteInstaller::Outcome::Installed);

    // Stored, so that a byte of its own can be damaged.
    for (const int module : {1, 11, 23}) {
        SCOPED_TRACE(module);
        std::string bytes = whole;
        const std::size_t at = bytes.find("module " + std::to_string(module) + ':');
        ASSERT_NE(at, std::string::npos);
        bytes[at + 500] = 'x';
        EXPECT_EQ(install(source.write("damaged.zip", bytes)), SuiteInstaller::Outcome::Failed);
        EXPECT_THAT(failure.toStdString(), HasSubstr("damaged.zip"));
        EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.0");
        EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));
    }
}

TEST_F(InstallerTest, ProgramsAndLinksOfAnArchiveMadeOnUnixWork)
{
    writeSuite(source, "7.1.2.7120");
    QFile::setPermissions((source / "suite/Quillmark/bin/quillmark").qstring(),
                          QFile::ReadOwner | QFile::ExeOwner);
    const fs::path startup = "share/qmwrite/Startup/Word";
    fs::create_directories((source / "suite/Quillmark").native() / startup);
    fs::create_symlink("../../../../lib/quillmark/QMCore.bundle",
                       (source / "suite/Quillmark").native() / startup / "add-in");
    QProcess zip;
    zip.setWorkingDirectory((source / "suite").qstring());
    zip.start("zip", {"-qry", (source / "made-by-zip.zip").qstring(), "Quillmark"});
    ASSERT_TRUE(zip.waitForFinished() && zip.exitCode() == 0) << "zip is missing";
    ASSERT_EQ(install(source / "made-by-zip.zip"), SuiteInstaller::Outcome::Installed);
    EXPECT_TRUE(
        QFileInfo(QString::fromStdString(SuiteInstaller::program(InstalledSuite()).string())).isExecutable());
    EXPECT_FALSE(QFileInfo(QString::fromStdString(
                               (InstalledSuite() / "share/quillmark/Customizer/Version.txt").string()))
                     .isExecutable());
    EXPECT_EQ(fs::canonical(InstalledSuite() / startup / "add-in"),
              fs::canonical(InstalledSuite() / "lib/quillmark/QMCore.bundle"));
}

TEST_F(InstallerTest, TheWindowAsksBeforeOverwritingAndStartsWhatItInstalled)
{
    QStringList started;
    const Platform::Workspace::ScopedLauncher launcher([&](const QString& program, const QStringList&) {
        started << program;
        return true;
    });
    const CPath archive = writeArchive(source, "7.1.2.7120");
    {
        QuillmarkInstaller window(archive.native());
        QSignalSpy finished(&window, &QDialog::finished);
        window.onClickInstallButton();
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(finished.front().front().toInt(), 0);
    }
    // The copy in the applications folder, not the one that the archive was unpacked into.
    EXPECT_EQ(started, QStringList{QString::fromStdString((InstalledSuite() / "bin/quillmark").string())});
    fs::remove(InstalledSuite() / "lib/quillmark/QMCore.bundle");

    // The version that the archive holds, whatever this program's own.
    alerts.answer(L"No");
    const TemporaryFolder newer;
    QuillmarkInstaller window(writeArchive(newer, "7.1.3").native());
    window.onClickInstallButton();
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(HasSubstr(L"You are about to install Quillmark R7 version "
                                               L"7.1.3, but version 7.1.2.7120 is already")));
    EXPECT_FALSE(fs::exists(InstalledSuite() / "lib/quillmark/QMCore.bundle")); // Untouched.
}

// Cancel pressed while the archive is unpacked: the unpacking ends, and the copy that was there stays, with
// nothing of the new one left beside it.
TEST_F(InstallerTest, ACancelWhileUnpackingLeavesTheInstalledCopyAsItWas)
{
    ASSERT_EQ(install(writeArchive(source, "7.0")), SuiteInstaller::Outcome::Installed);
    const TemporaryFolder newer;
    SuiteInstaller installer(files, writeArchive(newer, "7.1").native(), InstalledSuite());
    std::atomic<bool> cancelled = false;
    QStringList shown;
    const auto outcome = installer.run(
        [&](const QString& text) {
            shown << text;
            cancelled = true;
        },
        cancelled);
    EXPECT_EQ(outcome, SuiteInstaller::Outcome::Cancelled);
    EXPECT_EQ(shown, QStringList{"Extracting Quillmark R7…"});
    EXPECT_TRUE(installer.failure().isEmpty());
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.0");
    EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));
}

// Cancel pressed as the copy went in: it stays, and isn't started.
TEST_F(InstallerTest, ACancelOnceTheCopyIsInPlaceStartsNothing)
{
    QStringList started;
    const Platform::Workspace::ScopedLauncher launcher([&](const QString& program, const QStringList&) {
        started << program;
        return true;
    });
    QuillmarkInstaller window(writeArchive(source, "7.1").native());
    QSignalSpy finished(&window, &QDialog::finished);
    window.onClickInstallButton();
    // Without letting the window hear that the work is done.
    for (int wait = 0; wait < 1000 && !fs::exists(InstalledSuite() / "bin/quillmark"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window.findChild<QPushButton*>()->click();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.front().front().toInt(), 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7.1");
}

TEST_F(InstallerTest, TheWindowTellsOfAnArchiveThatCantBeReadBeforeAskingToOverwrite)
{
    install(writeArchive(source, "7"));
    source.write("damaged.zip", "PK not an archive");
    for (const CPath& archive : {source / "missing.zip", source / "damaged.zip"}) {
        QuillmarkInstaller window(archive.native());
        QSignalSpy finished(&window, &QDialog::finished);
        window.onClickInstallButton();
        EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(HasSubstr(L"is missing or damaged.")));
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.front().front().toInt(), 1);
    }
    EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), "7");
}

// Neither a first copy nor one over another is installed while the word processor runs: OK asks again while
// it still does.
TEST_F(InstallerTest, TheWindowWaitsForTheWordProcessorToQuit)
{
    auto wordProcessor = std::make_optional<Platform::EventEndpoint>();
    ASSERT_TRUE(wordProcessor->listen(Platform::kWordProcessorProgram));
    const auto running =
        HasSubstr(L"Quillmark and Microsoft Word cannot be open during Quillmark R7 installation.");
    const TemporaryFolder newer;
    for (const char* installed : {"", "7"}) {
        SCOPED_TRACE(installed);
        if (*installed)
            install(writeArchive(source, installed));
        alerts.answer(L"OK");
        alerts.answer(L"Quit Installer");
        QuillmarkInstaller window(writeArchive(newer, "7.1").native());
        QSignalSpy finished(&window, &QDialog::finished);
        window.onClickInstallButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }));
        EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(running, running));
        EXPECT_EQ(SuiteInstaller::installedVersion(InstalledSuite()), installed);
    }
    EXPECT_THAT(namesIn(ApplicationsFolder()), testing::ElementsAre("Quillmark R7"));

    // Quit, in this program: the connection to it ends once the events that tell so are read.
    wordProcessor.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return !HostDiscovery::isWordRunning(); }));
}

TEST_F(InstallerTest, TheWindowKeepsItsMarginsAtAnyLengthOfTheFolder)
{
    const std::string part(150, 'x');
    for (const std::string& folder :
         {std::string("Applications"), part, part + "/Applications", "Long " + part + " folder"}) {
        strApplicationsFolder = (root / folder).qstring();
        QuillmarkInstaller window(writeArchive(source, "7").native());
        window.show();
        auto* status = window.findChild<QLabel*>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect inside = window.rect().marginsRemoved(window.layout()->contentsMargins());
        EXPECT_GE(window.width(), 480) << folder;
        EXPECT_LE(window.width(), 600) << folder;
        EXPECT_TRUE(inside.contains(status->geometry())) << folder;
        // The widest part that its lines can't break fits the label.
        EXPECT_LE(status->minimumSizeHint().width(), status->width()) << folder;
        EXPECT_EQ(status->toolTip().isEmpty(), folder.size() < 100) << folder;
        for (QWidget* part : {static_cast<QWidget*>(window.findChild<QPushButton*>()),
                              static_cast<QWidget*>(window.findChild<QProgressBar*>())})
            EXPECT_TRUE(part->isHidden() || inside.contains(part->geometry())) << folder;
    }
}

class CustomizerMenuTest : public ApplicationTest {};

// The menu of the window that has Help > Customizer, and that item.
std::pair<QMenu*, QAction*> customizerItem(QWidget& window)
{
    for (QMenu* menu : window.findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->objectName() == "help.customizer")
                return {menu, action};
    return {};
}

// Help > Customizer opens the wizard on the components, Help > Inkwell for Word on the add-in alone.
TEST_F(CustomizerMenuTest, TheHelpMenuOpensTheWizardOnTheComponentsOrOnTheAddIn)
{
    launch();
    for (const auto& [command, expectedPage] :
         {std::pair{"help.customizer", kComponentsPage}, std::pair{"help.inkwell", kInkwellWelcomePage}}) {
        SCOPED_TRACE(command);
        QString title;
        int page = -1;
        bool shown = false;
        OnNextDialog([&](QDialog& wizard) {
            shown = true;
            title = wizard.windowTitle();
            if (const auto* window = qobject_cast<CustomizerWindow*>(&wizard))
                page = window->shownPage();
            for (QPushButton* button : wizard.findChildren<QPushButton*>())
                if (button->text() == "Cancel")
                    button->click();
        });
        EXPECT_TRUE(run(command));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(title, "Quillmark R7 Customizer");
        EXPECT_EQ(page, expectedPage);
    }
}

// Exit, after an uninstall of everything, quits Quillmark; closing the wizard's window there closes the
// wizard alone.
TEST_F(CustomizerMenuTest, ClosingTheWizardAfterAnUninstallLeavesQuillmarkOpen)
{
    QWidget* const window = launchWithLibrary().window();
    int page = -1;
    OnNextDialog([&](QDialog& wizard) {
        alerts.answer(L"Yes");
        for (QPushButton* button : wizard.findChildren<QPushButton*>())
            if (button->text() == "Uninstall")
                button->click();
        page = qobject_cast<CustomizerWindow*>(&wizard)->shownPage();
        wizard.close();
    });
    EXPECT_TRUE(run("help.customizer", window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page != -1 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(page, kUninstalledPage);
    QTest::qWait(50);
    EXPECT_EQ(documents().libraryDocuments().size(), 1u);
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(HasSubstr(L"Uninstall will remove all")));
}

// A held Ctrl+W reached the library window behind the wizard, which wasn't modal, and closed it; the wizard's
// loop ran inside the click on its menu item, and once Quit had taken the library window away, the menu wrote
// into what had been freed, and the window freed the wizard, which lived on the stack: the program aborted as
// it ended.
TEST_F(CustomizerMenuTest, TheWizardFromTheMenuBlocksItsWindowWhichQuitTakesAwayWithIt)
{
    QWidget* const window = launchWithLibrary().window();
    const auto [help, item] = customizerItem(*window);
    ASSERT_TRUE(item);
    bool inTheClick = false, goneInTheClick = false;
    QObject::connect(help, &QObject::destroyed, [&] { goneInTheClick = inTheClick; });
    const QPointer<QMenu> menu = help;
    QPointer<QDialog> shownWizard;
    bool shown = false;
    OnNextDialog([&](QDialog& wizard) {
        shown = true;
        shownWizard = &wizard;
        EXPECT_EQ(QApplication::activeModalWidget(), &wizard);
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(stateOf("file.close", window).enabled);
        EXPECT_EQ(documents().libraryDocuments().size(), 1u);
        EXPECT_TRUE(run("file.quit", window));
    });

    help->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    inTheClick = true;
    QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(item).center());
    inTheClick = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown && !menu;
    }));
    EXPECT_FALSE(goneInTheClick);
    EXPECT_FALSE(shownWizard);
    EXPECT_TRUE(documents().libraryDocuments().empty());
}

} // namespace
