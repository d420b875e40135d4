/*
 * Exercises the installer from its smallest parts up to the whole wizard: reading the rules,
 * copying and removing files, finding word processors, installing the add-in and the desktop's
 * entries, and paging through the window. A qcController ties these together: hosts() finds the
 * locations, components() checks, installs and removes, componentModel() holds the ticks, and a
 * CustomizerWindow built on the controller shows the page that start(), next() and back() lead to.
 * Where a result can't be seen on disk or on a page, the tests read it from the install log.
 */
#include "desktop/customizer/ComponentModel.h"
#include "desktop/customizer/CustomizerWindow.h"
#include "desktop/customizer/DesktopEntries.h"
#include "desktop/customizer/HostDiscovery.h"
#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/InstallRoots.h"
#include "desktop/customizer/PrivilegedRunner.h"
#include "desktop/customizer/WordLocation.h"
#include "desktop/customizer/qcController.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/AlertScript.h"
#include "support/EndedProcess.h"
#include "support/FilePanelScript.h"
#include "support/TemporaryFolder.h"
#include "widgets/commands/CommandRouter.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Customizer;
using testing::HasSubstr;
namespace fs = std::filesystem;

// GoogleTest finds a printer by the namespace of the type it prints. The macros put this one where
// QString lives, also in a Qt built with a namespace of its own, so that failures show the text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Where the installer puts what it installs for the user alone. The folder isn't below the
// fixture's root, which is why the constructor below clears the parts of it that the tests use.
QString data(const QString& below)
{
    return Platform::Folders::applicationData() + '/' + below;
}

// A host's installed tree in the applications folder: its program and its desktop entry.
QString writeHost(const TemporaryFolder& root, const QString& name, int version)
{
    const QString prefix = root.path().qstring() + "/Applications/" + name;
    QDir().mkpath(prefix + "/bin");
    QDir().mkpath(prefix + "/share/applications");
    QFile program(prefix + "/bin/qmwrite");
    program.open(QIODevice::WriteOnly);
    program.write("#!/bin/sh\n");
    program.setPermissions(program.permissions() | QFile::ExeOwner);
    QFile entry(prefix + "/share/applications/qmwrite.desktop");
    entry.open(QIODevice::WriteOnly);
    // An entry without the option stands for version 16, so that one is written plain; 14 gives
    // "qmwrite --host-version 14 %F". arg() fills in numbered places alone and leaves the %F.
    const QString exec = version == 16 ? QStringLiteral("qmwrite %F")
                                       : QStringLiteral("qmwrite --host-version %1 %F").arg(version);
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillmark Write\nExec=%1\n")
                    .arg(exec)
                    .toUtf8());
    // "/bin/qmwrite" is 12 characters long, and the tests take them off with chopped(12) to get
    // back to the host's own folder.
    return prefix + "/bin/qmwrite";
}

std::string logText()
{
    // Reads the whole log as it stands now. The log grows through a test, so a line written by an
    // earlier step is found as well.
    return ContentsOf(CPath(InstallLog::file().string()));
}

// Gives a test an applications folder and a system root of its own and scripts the answers to
// alerts and file panels. Both folders are settings of the whole program, so they hold for the
// controllers made while the fixture lives.
class CustomizerTest : public testing::Test {
protected:
    CustomizerTest()
    {
        // root is declared further down, but members are built before the constructor's body runs,
        // so its path can be used here.
        strApplicationsFolder = (root.path() / "Applications").qstring();
        strSystemRoot = (root.path() / "system").qstring();
        // These folders outlast a test; links, entries or logs left in them would be taken for
        // installed components or for the new test's own lines.
        for (const char* folder : {"applications", "qmwrite", "Quillmark/Logs/Customizer"})
            QDir(data(folder)).removeRecursively();
        QDir(Common::Preferences::GetDefaultFolder(L"").qstring()).removeRecursively();
        // Drops what was remembered from run to run, such as a startup folder chosen by hand.
        Platform::PreferenceDomain::named("com.MarlowPenrith.QuillmarkCustomizer").clear();
    }
    ~CustomizerTest() override
    {
        // The settings go back before root is destroyed, which happens after this body, so they
        // don't point into a folder that has been removed.
        strApplicationsFolder.reset();
        strSystemRoot.reset();
    }

    TemporaryFolder root;
    AlertScript alerts;
    FilePanelScript filePanels;
};

// As the user reads them in the entry, the paths that come from the suite's folders, which go up and down
// again ("share/quillmark/../icons"), are clean. An icon that isn't there is left to the theme.
TEST(DesktopEntriesTest, NameTheProgramAndTheIconByTheirCleanWholePaths)
{
    const TemporaryFolder suite;
    suite.write("share/icons/hicolor/scalable/apps/quillmark.svg", "<svg/>");
    suite.write("share/quillmark/Version.txt", "7");
    const QString root = suite.path().qstring();
    // The program needn't exist to be named: nothing is written to bin here.
    // root/share/quillmark/../../bin becomes root/bin, the quotes go round the program alone, and
    // "find" stays behind them as its argument.
    const QByteArray entry = DesktopEntries::namingPaths(
        "[Desktop Entry]\nExec=qmservice find\nIcon=quillmark\n[Desktop Action Scan]\nIcon=scan\n",
        root + "/share/quillmark/../../bin", root + "/share/quillmark/../icons/hicolor/scalable/apps");
    EXPECT_EQ(entry.toStdString(), "[Desktop Entry]\nExec=\"" + root.toStdString() +
                                       "/bin/qmservice\" find\nIcon=" + root.toStdString() +
                                       "/share/icons/hicolor/scalable/apps/quillmark.svg\n"
                                       "[Desktop Action Scan]\nIcon=scan\n");
}

TEST(CustomizerRulesTest, ReadsGroupsAndMembersAsTheLinesSay)
{
    const TemporaryFolder folder;
    // A line's fields are parted by "|", and its second tells what it is: "0" alone makes a group,
    // while " 0" and "00" make members of the group above. The lines count from 0, so "Add-in" is
    // 1 and "Content" is 5. "Orphan" belongs to nothing, as no group comes before it, and "Hidden"
    // isn't reached behind the line without a flag.
    const CPath file = folder.write("rules.txt", "Orphan|1|Before any group|inst_File\n"
                                                 "Add-in|0|Group\n"
                                                 "One|1|First|inst_Word\n"
                                                 "Two| 0|A member, not a group|inst_Dir|a|b\r\n"
                                                 "Three|00|A member too|inst_Dir\n"
                                                 "Content|0|Group two\n"
                                                 "No flag ends the list\n"
                                                 "Hidden|0|After the end\n");
    const qcRules rules(file.qstring());
    EXPECT_EQ(rules.count(), 9); // The last, empty line is a rule too.
    EXPECT_EQ(rules.getRootItemChildren(), (std::vector<int>{1, 5}));
    EXPECT_EQ(rules.getItemChildren(1), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(rules.getItemChildren(5).empty());
    // The carriage return of the file's one CRLF line stays in the last name; nothing trims it.
    EXPECT_EQ(rules.getItemFiles(3), (QStringList{"a", "b\r"}));
    // No files, a line out of range and an empty name are kept apart: the first two give no value,
    // the last gives an empty string.
    EXPECT_FALSE(rules.getItemFiles(2));
    EXPECT_FALSE(rules.getItemName(9));
    EXPECT_EQ(rules.getItemName(8), QString());
    EXPECT_EQ(qcRules("/no/such/rules.txt").count(), 0);
}

TEST(CustomizerRulesTest, GroupsTickOnlyTheMembersThatCanBeInstalled)
{
    const TemporaryFolder folder;
    const CPath file =
        folder.write("rules.txt", "Group|0|G\nA|1|a|inst_File\nB|1|b|inst_File\nC|1|c|inst_File\n");
    qcRules rules(file.qstring());
    // Rule 2 is B, which the model shows as row 1 of the group; the group itself is rule 0.
    rules.setInitialItemState(2, kUnavailable);
    ComponentModel model(rules);
    const QModelIndex group = model.index(0, 0);
    ASSERT_TRUE(model.setData(group, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rules.getItemState(1), kInstalled);
    EXPECT_EQ(rules.getItemState(2), kUnavailable);
    EXPECT_FALSE(model.flags(model.index(1, 0, group)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(model.setData(model.index(1, 0, group), Qt::Checked, Qt::CheckStateRole));

    // With A taken off, C is still on, so the group is mixed. Taking C off too leaves none, and B,
    // which can't be installed, doesn't keep the group half ticked.
    model.setData(model.index(0, 0, group), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(rules.getItemState(0), kMixed);
    EXPECT_EQ(model.data(group, Qt::CheckStateRole), Qt::PartiallyChecked);
    model.setData(model.index(2, 0, group), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(rules.getItemState(0), kNotInstalled);
}

// A question's answer tells which button was pressed, whichever others are there: 1 the default, 0 the
// alternate, -1 the other. Only the alternate is consent to an uninstall.
TEST_F(CustomizerTest, EachButtonOfAQuestionKeepsItsAnswer)
{
    qcController controller;
    struct Case {
        QString byDefault, alternate, other;
        std::wstring pressed;
        int answer;
    };
    // The fourth case has no alternate, yet the other button still answers -1, so the values go by
    // role and not by position. With no titles at all there is a lone OK, which counts as the
    // default.
    for (const Case& row : {Case{"No", "Yes", "", L"No", 1}, Case{"No", "Yes", "", L"Yes", 0},
                            Case{"No", "Yes", "Later", L"Later", -1}, Case{"No", "", "Later", L"Later", -1},
                            Case{"", "", "", L"OK", 1}}) {
        SCOPED_TRACE(row.pressed + L" of " + (row.byDefault + row.alternate + row.other).toStdWString());
        alerts.answer(row.pressed);
        EXPECT_EQ(controller.askUserTitle("Quillmark R7 Installer", "Go on?", row.byDefault, row.alternate,
                                          row.other),
                  row.answer);
    }
}

TEST_F(CustomizerTest, FailedFileStepsFailAndTheirRightsAreAskedOnce)
{
    // A plain file stands where a folder is needed, so the steps fail even for root and have to
    // turn to the runner.
    const CPath blocker = root.write("blocker", "a file where a folder should be");
    const fs::path inside = blocker.native() / "add-in";
    int asked = 0;
    struct Case {
        int runnerAnswer;
        int asks; // makeDir chmods the folder that it has made: the rights are asked again.
    };
    // A refusal holds for the toolbox: makeDir asks, and copyPath fails without asking, 1 in all.
    // A runner that answers 1 was allowed but failed, so both ask, 2 in all. With 0, makeDir asks
    // for the folder and for its chmod and copyPath asks once, 3 in all.
    for (const Case& row : {Case{PrivilegedRunner::kRefused, 1}, Case{1, 2}, Case{0, 3}}) {
        SCOPED_TRACE(row.runnerAnswer);
        asked = 0;
        // Stands in for the real runner as long as it lives, so that no rights are asked of the
        // person who runs the tests. The 0 it answers is just a claim; nothing is made.
        const PrivilegedRunner::Scoped runner([&](const QString&, const QStringList&, QByteArray&) {
            ++asked;
            return row.runnerAnswer;
        });
        // A new toolbox for each pass, since a refusal is remembered and would silence the passes
        // after it.
        FileToolbox files;
        EXPECT_EQ(files.makeDir(inside) == 0, row.runnerAnswer == 0);
        EXPECT_EQ(files.copyPath(blocker.native(), inside / "x") == 0, row.runnerAnswer == 0);
        EXPECT_EQ(asked, row.asks);
    }
    EXPECT_EQ(FileToolbox().copyPath(root.path().native() / "missing", inside), 1);
    EXPECT_THAT(logText(), HasSubstr("Authentication status :Failed"));
    EXPECT_THAT(logText(), HasSubstr("Copy: source path does not exist: "));
    // It names the user's folders and programs: only the user may read it.
    EXPECT_EQ(fs::status(InstallLog::file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(InstallLog::file().parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

// A copy over installed files leaves each whole at every moment: one that is being read when its new copy
// comes is read to its end as it was, and what the folder held besides stays.
TEST_F(CustomizerTest, CopiesReplaceEachFileWholeAndKeepTheFolderWhatElseItHeld)
{
    // Old and new differ in letter and length, 200000 of "o" against 300000 of "n", so a mixture
    // of the two or a cut copy would show.
    const std::string old(200000, 'o');
    root.write("installed/Styles/APA.qmstyle", old);
    root.write("installed/Styles/Own.qmstyle", "the user's");
    root.write("shipped/Styles/APA.qmstyle", std::string(300000, 'n'));
    root.write("shipped/Styles/Harvard.qmstyle", "new");
    const fs::path installed = root.path().native() / "installed";
    for (const fs::path& source :
         {root.path().native() / "shipped/Styles/APA.qmstyle", root.path().native() / "shipped"}) {
        SCOPED_TRACE(source);
        // A file is copied onto a file and a folder onto a folder: what "shipped" holds goes into
        // "installed" itself and not into a folder "shipped" below it.
        const fs::path target = source.filename() == "shipped" ? installed : installed / "Styles/APA.qmstyle";
        root.write("installed/Styles/APA.qmstyle", old);
        // Opened before the copy and read after it. The old text comes out whole only if the new
        // file takes the old one's name; had the copy written into the old file, the reader would
        // get some of the new.
        QFile reading(QString::fromStdString((installed / "Styles/APA.qmstyle").string()));
        ASSERT_TRUE(reading.open(QIODevice::ReadOnly));
        EXPECT_EQ(FileToolbox().copyPath(source, target), 0);
        EXPECT_TRUE(reading.readAll().toStdString() == old) << "The file read was changed as it was read.";
        EXPECT_TRUE(ContentsOf(CPath(installed / "Styles/APA.qmstyle")) == std::string(300000, 'n'));
        EXPECT_EQ(ContentsOf(CPath(installed / "Styles/Own.qmstyle")), "the user's");
    }
    EXPECT_EQ(ContentsOf(CPath(installed / "Styles/Harvard.qmstyle")), "new");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(installed / "Styles"))
        names.push_back(entry.path().filename().string());
    EXPECT_THAT(names, testing::UnorderedElementsAre("APA.qmstyle", "Own.qmstyle", "Harvard.qmstyle"));
}

// What a copy killed half way left beside the files it was replacing goes with the next copy into that
// folder, whether a file or a folder is copied there, or with a removal from it; what a copy still at work
// is writing stays.
TEST_F(CustomizerTest, CopiesRemoveWhatAnEndedCopyLeftBesideTheFiles)
{
    // The names of half-written copies carry the process that made them. One belongs to a process
    // that has ended; the other to the parent of this one, which is running and isn't the copier.
    const std::string ended = ".qm-" + Orvane::CP::StagingOwner(EndedProcess()) + "-7";
    const std::string working = ".qm-" + Orvane::CP::StagingOwner(::getppid()) + "-7";
    root.write("shipped/Styles/APA.qmstyle", "new");
    const fs::path installed = root.path().native() / "installed";
    const auto styles = [&installed] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(installed / "Styles"))
            names.push_back(entry.path().filename().string());
        return names;
    };
    for (const fs::path& source :
         {root.path().native() / "shipped/Styles/APA.qmstyle", root.path().native() / "shipped"}) {
        SCOPED_TRACE(source);
        for (const std::string& name : {ended, working, std::string("APA.qmstyle")})
            root.write("installed/Styles/" + name, "half");
        root.write("installed/" + ended, "half");
        // Here the single file's target is a folder, and it lands there under its own name.
        const fs::path target = source.filename() == "shipped" ? installed : installed / "Styles";
        EXPECT_EQ(FileToolbox().copyPath(source, target), 0);
        EXPECT_THAT(styles(), testing::UnorderedElementsAre("APA.qmstyle", working));
        EXPECT_EQ(ContentsOf(CPath(installed / "Styles/APA.qmstyle")), "new");
        // A copy cleans the folders that it writes to. The folder's copy goes through "installed"
        // itself, so the leftover there is gone; the single file goes to Styles alone, and the one
        // in "installed" stays. The two sides must therefore differ.
        EXPECT_NE(fs::exists(installed / ended), source.filename() == "shipped");
    }
    root.write("installed/Styles/" + ended, "half");
    EXPECT_EQ(FileToolbox().removeFile(installed / "Styles/APA.qmstyle"), 0);
    EXPECT_THAT(styles(), testing::ElementsAre(working));
}

// While it lives, this thread is held to the permissions of the files, as a user is, even when the tests run
// as root.
class HeldToPermissions {
public:
    // Takes away the two capabilities that let root pass over file permissions. It changes the
    // effective set and leaves the permitted one, without which the destructor couldn't raise them
    // again. held() tells whether it worked, and a test has to ask before it relies on it.
    HeldToPermissions()
    {
        m_held = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        // Version 3 of the call has 64 capability bits in two 32-bit halves, hence the array. Both
        // bits cleared below have numbers under 32 and lie in the first half.
        __user_cap_data_struct held[2] = {m_saved[0], m_saved[1]};
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Isn't tried when the first call failed, since there would be no real state to change.
        m_held = m_held && ::syscall(SYS_capset, &m_header, held) == 0;
    }
    ~HeldToPermissions() { ::syscall(SYS_capset, &m_header, m_saved); }
    bool held() const { return m_held; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_held = false;
};

// A folder that the user made read-only is the user's to remove: no rights are asked for it.
TEST_F(CustomizerTest, RemovingAReadOnlyFolderOfTheUsersAsksNoRights)
{
    // The rights come back at the end of the test, before the fixture removes its folder.
    const HeldToPermissions user;
    ASSERT_TRUE(user.held());
    root.write("old/Quillmark INKW Word 2011.bundle/Contents/module", "x");
    const fs::path old = root.path().native() / "old";
    // The bundle between them is closed last: once it has no permissions, the path to Contents
    // can't be followed and its own couldn't be set.
    for (const fs::path& folder : {old / "Quillmark INKW Word 2011.bundle/Contents", old})
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(old / "Quillmark INKW Word 2011.bundle", fs::perms::none);
    int asked = 0;
    const PrivilegedRunner::Scoped runner([&](const QString&, const QStringList&, QByteArray&) {
        ++asked;
        return PrivilegedRunner::kRefused;
    });
    EXPECT_EQ(FileToolbox().removeFile(old), 0);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(asked, 0);
    // The owner may give the permissions back without further rights, and the log names the folder
    // for which that was done.
    EXPECT_THAT(logText(), HasSubstr("Unlock Dir: " + old.string()));
}

TEST_F(CustomizerTest, FindsHostsByTheirDesktopEntriesWithTheirStartupFolders)
{
    const QString word2008 = writeHost(root, "Write 2008", 12);
    const QString word16 = writeHost(root, "Write 16", 16);
    const QString word13 = writeHost(root, "Write 13", 13);
    // One that the user's own entry names by its whole path, quoted for its blank and escaped for its "$".
    const QString word2011 = writeHost(root, "../Elsewhere/Write $2011", 14);
    // Takes its own entry away, so the user's entry, written next, is what names this host.
    QFile::remove(word2011.chopped(12) + "/share/applications/qmwrite.desktop");
    QDir().mkpath(data("applications"));
    QFile entry(data("applications/write2011.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Two layers of escaping: the entry's value turns two backslashes into one, and the quoted
    // argument then reads backslash and dollar as a plain dollar. In the file "$2011" therefore
    // has two backslashes before it.
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nExec=\"%1\" --host-version 14 %F\n")
                    .arg(QString(word2011).replace("$", "\\\\$"))
                    .toUtf8());
    entry.close();
    qcController controller;
    HostDiscovery& hosts = controller.hosts();
    EXPECT_EQ(hosts.getMajorVersion(word2008), 12);
    EXPECT_EQ(hosts.getMajorVersion(word2011), 14);
    EXPECT_EQ(hosts.getMajorVersion(root.path().qstring() + "/nowhere/qmwrite"),
              HostDiscovery::kUnknownVersion);
    EXPECT_THAT(hosts.wordPaths(), testing::UnorderedElementsAre(word2008, word16, word13, word2011));
    hosts.constructWordAndStartupPaths();
    // Program, startup folder and version, joined by "|||". The host of version 16 has its folder
    // in the user's data; 12, 13 and 14 have theirs in their own tree. The program of 2011 keeps
    // the path that its entry gave, with "../" in it, while its folder comes out clean.
    EXPECT_THAT(
        hosts.wordAndStartupPaths(),
        testing::UnorderedElementsAre(
            word2008 + "|||" + word2008.chopped(12) + "/share/qmwrite/Startup/Word|||12",
            word16 + "|||" + data("qmwrite/Startup/Word") + "|||16",
            word13 + "|||" + word13.chopped(12) + "/share/qmwrite/Startup/Word|||13",
            word2011 + "|||" + QDir::cleanPath(word2011 + "/../..") + "/share/qmwrite/Startup/Word|||14"));
    EXPECT_TRUE(Components::bundleForVersion(13).isEmpty()); // It is listed, but gets no build.
}

TEST_F(CustomizerTest, TheAddInGoesIntoEveryStartupFolderOfTheHostsThatHaveABuild)
{
    const QString word16 = writeHost(root, "Write 16", 16);
    qcController controller;
    Components& components = controller.components();
    // Check answers 0 before and 1 after the installation, so the same call tells the installed
    // state, while Install and Remove report success with 1.
    EXPECT_EQ(components.installWordMode(Components::Check, 0), 0);
    EXPECT_EQ(components.installWordMode(Components::Install, 0), 1);
    const QString link = data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle");
    // What lies in the startup folder is a link to the suite's module. Both sides are resolved to
    // their real files, so different ways of writing the path don't matter.
    EXPECT_EQ(QFileInfo(link).canonicalFilePath(),
              QFileInfo(Platform::Folders::modules() + "/QuillmarkInkw.bundle").canonicalFilePath());
    EXPECT_EQ(components.installWordMode(Components::Check, 0), 1);
    // The folder of the host's own tree, which its program loads from whatever version it stands for, keeps
    // the builds of every version, as the tree came with them.
    const QString tree = word16.chopped(12) + "/share/qmwrite/Startup/Word";
    // QDir::System brings in links whose target is missing, which the listing would pass over
    // otherwise, so a link left dangling is counted too.
    const auto links = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
    EXPECT_THAT(links(tree), testing::UnorderedElementsAreArray(Components::bundleNames()));
    EXPECT_THAT(links(data("qmwrite/Startup/Word")), testing::ElementsAre("Quillmark INKW Word 16.bundle"));
    EXPECT_EQ(QFileInfo(tree + "/Quillmark INKW Word 2008.bundle").canonicalFilePath(),
              QFileInfo(Platform::Folders::modules() + "/QuillmarkInkw2008.bundle").canonicalFilePath());
    EXPECT_EQ(components.installWordMode(Components::Remove, 0), 1);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_THAT(links(tree), testing::IsEmpty());

    // A startup folder that can't be made, and rights that are refused.
    const PrivilegedRunner::Scoped refuse(
        [](const QString&, const QStringList&, QByteArray&) { return PrivilegedRunner::kRefused; });
    // Replaces the folder with a link to a plain file. No folder can be made below it, with the
    // user's own rights or a refused request for more, so the installation reports 0.
    QDir(data("qmwrite/Startup")).removeRecursively();
    root.write("blocker", "");
    QFile::link((root.path() / "blocker").qstring(), data("qmwrite/Startup"));
    EXPECT_EQ(components.installWordMode(Components::Install, 0), 0);
    // The link lies in the user's data folder and points into root, which is about to go.
    QFile::remove(data("qmwrite/Startup"));
}

TEST_F(CustomizerTest, TheCustomWizardInstallsWhatIsTickedAndRemovesWhatIsNot)
{
    writeHost(root, "Write 16", 16);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    EXPECT_EQ(window.shownPage(), kComponentsPage);
    ComponentModel& model = controller.componentModel();
    // Inkwell, Find and Cite, Content Files: all ticked.
    for (int group = 0; group < model.rowCount(); ++group)
        model.setData(model.index(group, 0), Qt::Checked, Qt::CheckStateRole);
    controller.next();
    EXPECT_EQ(window.shownPage(), kWordsFoundPage);
    // isVisibleTo(&window) asks whether the label would show if the window did. The window isn't
    // shown in this test, so isVisible() would be false throughout.
    EXPECT_TRUE(std::ranges::any_of(window.findChildren<QLabel*>(), [&](const QLabel* label) {
        return label->isVisibleTo(&window) &&
               label->text().endsWith("The Quillmark R7 Installer will install the Inkwell add-in for the "
                                      "instance of Microsoft Word 2008, 2011, or 2016 installed on this "
                                      "computer.");
    }));
    controller.next();
    EXPECT_EQ(window.shownPage(), kServicesPage); // Find and Cite is newly ticked.
    // Its question has its heading and its step, and a choice of one.
    EXPECT_EQ(window.findChild<QLabel*>("title")->text(), "Quillmark on the Desktop");
    EXPECT_THAT(window.findChild<QLabel*>("outline")->text().toStdString(), HasSubstr("Desktop</b>"));
    const QList<QRadioButton*> levels =
        window.findChildren<QRadioButton*>(QString(), Qt::FindChildrenRecursively);
    // Gives the first button with that text, and one must exist, as the result of find() isn't
    // checked against the end.
    const auto level = [&](const QString& text) {
        return *std::ranges::find(levels, text, &QRadioButton::text);
    };
    level("For everyone who uses this computer")->click();
    EXPECT_FALSE(level("For me")->isChecked());
    level("For me")->click();
    EXPECT_FALSE(level("For everyone who uses this computer")->isChecked());
    // The change runs within this call, so the log and the files can be read right after it.
    controller.next();
    EXPECT_EQ(window.shownPage(), kFinishPage);
    // Where the details are, and a button that shows them.
    const QString log = QString::fromStdString(InstallLog::file().string());
    EXPECT_TRUE(std::ranges::any_of(window.findChildren<QLabel*>(), [&](const QLabel* label) {
        return label->isVisibleTo(&window) && label->text().contains(log);
    }));
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    EXPECT_TRUE(std::ranges::any_of(buttons, [&](const QPushButton* button) {
        return button->isVisibleTo(&window) && button->text() == "Show Install Log";
    }));
    EXPECT_THAT(logText(), HasSubstr("Installing: Inkwell for each Microsoft Word found Result: Succeeded"));
    EXPECT_THAT(logText(), HasSubstr("Installing: Output styles that come with Quillmark Result: Succeeded"));
    // The desktop finds the suite's program by its whole path, since the suite's folder needn't be on the
    // PATH.
    const std::string entry = ContentsOf(CPath(data("applications/qmservice.desktop")));
    const std::string command = "Exec=\"" + Platform::Folders::programs().toStdString() + "/qmservice\" ";
    EXPECT_THAT(entry, HasSubstr(command + "find\n"));
    EXPECT_THAT(entry, HasSubstr(command + "scan\n"));
    EXPECT_THAT(entry, testing::Not(HasSubstr("Exec=qmservice")));
    EXPECT_THAT(entry, HasSubstr("Actions=Find;Cite;Scan;\n"));
    EXPECT_TRUE(QFileInfo::exists(data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle")));
    const QString styles = Common::Preferences::GetDefaultFolder(L"Styles").qstring();
    EXPECT_FALSE(QDir(styles).isEmpty());

    // Again: the check finds them, and one category unticked goes, but for a style that the user changed and
    // saved under its name.
    const QString changed = QDir(styles).filePath(QDir(styles).entryList(QDir::Files).first());
    QFile own(changed);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate) && own.write("The user's own") > 0);
    own.close();
    // A second controller and window stand for a later run of the wizard: their ticks come from a
    // check of what is on disk.
    qcController again;
    CustomizerWindow second(again);
    again.start(qcController::kCustomFromMenu);
    ComponentModel& components = again.componentModel();
    const QModelIndex content = components.index(2, 0);
    EXPECT_EQ(components.data(content, Qt::CheckStateRole), Qt::Checked);
    // Output styles are one of the members of the Content Files group, so the group stays partly
    // ticked.
    components.setData(components.index(0, 0, content), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(components.data(content, Qt::CheckStateRole), Qt::PartiallyChecked);
    // Two steps suffice here where the first run took three, since the page of the menus is passed
    // over.
    again.next();
    again.next();
    EXPECT_EQ(second.shownPage(), kFinishPage); // Nothing new for the desktop's menus: no question.
    EXPECT_THAT(logText(),
                HasSubstr("Uninstalling: Output styles that come with Quillmark Result: Succeeded"));
    EXPECT_EQ(QDir(styles).entryList(QDir::Files), QStringList{QFileInfo(changed).fileName()});
    EXPECT_EQ(ContentsOf(CPath(changed.toStdString())), "The user's own");
    EXPECT_TRUE(QFileInfo::exists(data("applications/qmservice.desktop")));
}

// The entry that opens in Quillmark what the desktop's search found: for the user, for everyone, or both, by
// the choice; found by the check wherever it is, and removed from both.
TEST_F(CustomizerTest, TheDesktopsSearchOpensWhatItFindsWhereverTheChoicePutsIt)
{
    const QString user = data("applications/qmindex.desktop");
    const QString system = (root.path() / "system/usr/share/applications/qmindex.desktop").qstring();
    struct Case {
        bool forUser, forSystem;
    };
    for (const Case& levels : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        qcController controller;
        Components& components = controller.components();
        EXPECT_EQ(components.installSpotlightMode(Components::Check, 0), kNotInstalled);
        EXPECT_THAT(logText(), HasSubstr("CHECK: Did not find installed Spotlight"));
        // The choice is set before the installation, as Install takes no levels of its own.
        components.setSpotlightLevels(levels.forUser, levels.forSystem);
        EXPECT_EQ(components.installSpotlightMode(Components::Install, 0), 1);
        EXPECT_EQ(QFileInfo::exists(user), levels.forUser);
        EXPECT_EQ(QFileInfo::exists(system), levels.forSystem);
        EXPECT_EQ(components.installSpotlightMode(Components::Check, 0), kInstalled);
        // Compares a finding with the choice, so both a level that is missed and one that is found
        // wrongly fail.
        EXPECT_EQ(logText().find("Found User-level Spotlight") != std::string::npos, levels.forUser);
        EXPECT_EQ(logText().find("Found System-level Spotlight") != std::string::npos, levels.forSystem);
        const std::string entry = ContentsOf(CPath(levels.forUser ? user : system));
        EXPECT_THAT(entry, HasSubstr("Exec=\"" + Platform::Folders::programs().toStdString() +
                                     "/qmindex\" open %f\n"));
        EXPECT_THAT(entry, HasSubstr("MimeType=application/x-quillmark-record;"));
        EXPECT_EQ(components.installSpotlightMode(Components::Remove, 0), 1);
        EXPECT_FALSE(QFileInfo::exists(user));
        EXPECT_FALSE(QFileInfo::exists(system));
        // The log has to start empty for the next case, or lines of this one would count as
        // findings there.
        QFile::remove(QString::fromStdString(InstallLog::file().string()));
    }
}

// The page of the desktop's entries asks only of what is newly ticked.
TEST_F(CustomizerTest, TheLevelPageAsksOnlyOfTheEntriesNewlyTicked)
{
    writeHost(root, "Write 16", 16);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    ComponentModel& model = controller.componentModel();
    model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole); // Desktop Search alone.
    controller.next();
    controller.next();
    ASSERT_EQ(window.shownPage(), kServicesPage);
    // Finds the question by its full text. A text that isn't there is a failure of its own, since
    // a plain false would look like a disabled question.
    const auto enabled = [&](const QString& question) {
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (label->text() == question)
                return label->isEnabled();
        ADD_FAILURE() << question.toStdString();
        return false;
    };
    EXPECT_FALSE(enabled("Where should Quillmark Find and Cite appear in the desktop's menus?"));
    EXPECT_TRUE(enabled("Who should the desktop's search open Quillmark references for?"));
    const QList<QRadioButton*> levels = window.findChildren<QRadioButton*>();
    // Both questions have a button of this text; the enabled one belongs to the question that is
    // being asked. The [0] reads what the iterator points at.
    std::ranges::find_if(levels,
                         [](const QRadioButton* button) {
                             return button->isEnabled() &&
                                    button->text() == "For everyone who uses this computer";
                         })[0]
        ->click();
    controller.next();
    EXPECT_EQ(window.shownPage(), kFinishPage);
    EXPECT_THAT(logText(),
                HasSubstr("Installing: Opening what the desktop's search finds Result: Succeeded"));
    EXPECT_TRUE(QFileInfo::exists((root.path() / "system/usr/share/applications/qmindex.desktop").qstring()));
    EXPECT_FALSE(QFileInfo::exists(data("applications/qmindex.desktop")));
}

// Back goes to the page that led on: the alternate locations only where their button had led to them.
TEST_F(CustomizerTest, BackGoesToThePageThatLedOn)
{
    writeHost(root, "Write 16", 16);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    ComponentModel& model = controller.componentModel();
    model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole); // Desktop Search asks its page.
    controller.next();
    controller.next();
    ASSERT_EQ(window.shownPage(), kServicesPage);
    controller.back();
    EXPECT_EQ(window.shownPage(), kWordsFoundPage);
    // The second way round passes through the locations, so going back has one page more:
    // services, locations, hosts found, components.
    controller.skipToAltINKW();
    controller.next();
    ASSERT_EQ(window.shownPage(), kServicesPage);
    controller.back();
    EXPECT_EQ(window.shownPage(), kLocationsPage);
    controller.back();
    EXPECT_EQ(window.shownPage(), kWordsFoundPage);
    controller.back();
    EXPECT_EQ(window.shownPage(), kComponentsPage);
}

// On the last page, with nothing left to cancel, closing the window ends the wizard as Done does; before
// it, as Cancel does.
TEST_F(CustomizerTest, ClosingTheWindowEndsTheWizardOnEveryPageThatCanEnd)
{
    writeHost(root, "Write 16", 16);
    // The pass that ends regularly comes first. Both write to one log, and after the other pass
    // "User Cancelled" would be found there for this one too.
    for (const bool atTheEnd : {true, false}) {
        SCOPED_TRACE(atTheEnd);
        qcController controller;
        CustomizerWindow window(controller);
        controller.start(qcController::kCustomFromMenu);
        window.show();
        if (atTheEnd) {
            controller.next();
            controller.next();
            ASSERT_EQ(window.shownPage(), kFinishPage);
        }
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(logText().find("User Cancelled") == std::string::npos, atTheEnd);
    }
}

// The steps to come are dimmed, yet read against the window on a light palette or a dark one, also once the
// palette has changed while the wizard was up.
TEST_F(CustomizerTest, TheStepsToComeReadOnALightOrADarkPalette)
{
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    const QLabel* outline = window.findChild<QLabel*>("outline");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xef, 0xef, 0xef));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xee, 0xee, 0xee) : QColor(0x10, 0x10, 0x10));
        // Mid itself would not pass as the dimmed colour: it lies 55 from the light window, 239
        // against 184, and 21 from the dark one, 64 against 43, where 80 is asked.
        palette.setColor(QPalette::Mid, dark ? QColor(0x40, 0x40, 0x40) : QColor(0xb8, 0xb8, 0xb8));
        window.setPalette(palette);
        // The outline is one paragraph per step. On the first page the last step is still to come,
        // so its colour is the dimmed one.
        const QString last = outline->text().split("<p").last();
        const QRegularExpressionMatch colour = QRegularExpression("color:(#[0-9a-f]{6})").match(last);
        ASSERT_TRUE(colour.hasMatch()) << last.toStdString();
        const int lightness = QColor(colour.captured(1)).lightness();
        // Lightness runs from 0 to 255. On the dark palette, window 43 and text 238, the colour
        // has to lie from 123 to 178; on the light one, 239 and 16, from 76 to 159.
        EXPECT_GE(std::abs(lightness - palette.color(QPalette::Window).lightness()), 80);
        EXPECT_GE(std::abs(lightness - palette.color(QPalette::WindowText).lightness()), 60);
    }
}

// A change waits for the word processor to quit; the Done that follows it closes the wizard at once.
TEST_F(CustomizerTest, OnlyAChangeWaitsForTheWordProcessorToQuit)
{
    writeHost(root, "Write 16", 16);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    window.show();
    Platform::EventEndpoint wordProcessor;
    // Listening under the word processor's name is what makes it count as running; no program has
    // to be started.
    ASSERT_TRUE(wordProcessor.listen(Platform::kWordProcessorProgram));
    controller.next();
    EXPECT_EQ(window.shownPage(), kWordRunningPage);
    wordProcessor.close();
    // Waits until the check itself says that none runs, since the next step could otherwise stay
    // on the page that waits.
    ASSERT_TRUE(QTest::qWaitFor([] { return !HostDiscovery::isWordRunning(); }));
    controller.next();
    controller.next();
    ASSERT_EQ(window.shownPage(), kFinishPage);

    Platform::EventEndpoint again;
    ASSERT_TRUE(again.listen(Platform::kWordProcessorProgram));
    // The word processor runs again, but this step changes nothing, so it closes the window
    // instead of waiting.
    controller.next();
    EXPECT_NE(window.shownPage(), kWordRunningPage);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(CustomizerTest, AChangeThatNeededRightsThatWereRefusedFailsAndSaysWhy)
{
    writeHost(root, "Write 16", 16);
    root.write("system", ""); // Nothing can be made below it, as below a folder that needs rights.
    const PrivilegedRunner::Scoped refuse(
        [](const QString&, const QStringList&, QByteArray&) { return PrivilegedRunner::kRefused; });
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    ComponentModel& model = controller.componentModel();
    model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole); // Find and Cite, for everyone too.
    // Both levels are chosen. The user's own could be written, yet the failure of the one for
    // everyone makes the component count as failed.
    controller.setServicesLevels(true, true);
    for (int page = 0; page < 3; ++page)
        controller.next();
    EXPECT_EQ(window.shownPage(), kFinishPage);
    EXPECT_THAT(logText(), HasSubstr("Authentication status :Failed"));
    EXPECT_THAT(logText(),
                HasSubstr("Installing: Quillmark Find and Cite in the desktop's menus Result: Failed"));
    QStringList shown;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window))
            shown << label->text();
    EXPECT_THAT(shown.join('\n').toStdString(), HasSubstr("could not be installed or removed"));
    EXPECT_THAT(shown.join('\n').toStdString(), HasSubstr("Administrator rights were not given."));
}

TEST_F(CustomizerTest, ReturnPressesNextOnEveryPageWhateverTookTheFocus)
{
    writeHost(root, "Write 16", 16);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    window.show();
    // Keys are sent to the widget with the focus, and there is none until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The button is kept by pointer, as its text changes from "Next" to "Done" on the last page
    // while the button stays the same.
    QPushButton* next = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        next = button->text() == "Next" ? button : next;
    ASSERT_TRUE(next);
    // The change disables the buttons while it runs, which sends the focus elsewhere.
    for (const int page : {kWordsFoundPage, kFinishPage}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(window.shownPage(), page);
    }
    EXPECT_EQ(next->text(), "Done");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
}

// The descriptions take the width that the names leave, cut short with an ellipsis and whole in their
// tooltips, where they ran on past the list's edge, cut off mid-word.
TEST_F(CustomizerTest, TheDescriptionsEndWithinTheListAndAreWholeInTheirTooltips)
{
    writeHost(root, "Write 16", 16);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    window.resize(window.minimumSizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTreeView* list = nullptr;
    for (QTreeView* view : window.findChildren<QTreeView*>())
        list = view->model() == &controller.componentModel() ? view : list;
    ASSERT_TRUE(list);
    const QModelIndex description = list->model()->index(0, ComponentModel::Info);
    const QString text = description.data().toString();
    // The text has to be wider than its column first; if it fitted, nothing would need cutting and
    // the rest would prove little.
    ASSERT_GT(list->fontMetrics().horizontalAdvance(text), list->columnWidth(ComponentModel::Info));
    EXPECT_LE(list->header()->length(), list->viewport()->width());
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(description.data(Qt::ToolTipRole).toString(), text);
}

TEST_F(CustomizerTest, UninstallRemovesEveryExternalComponentOnlyWhenAgreed)
{
    writeHost(root, "Write 16", 16);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    // Offered with the components, also when the user comes back to them from the pages that hide it.
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    const QPushButton* uninstall = *std::ranges::find(buttons, "Uninstall", &QPushButton::text);
    EXPECT_TRUE(uninstall->isVisibleTo(&window));
    controller.next();
    EXPECT_FALSE(uninstall->isVisibleTo(&window));
    controller.back();
    ASSERT_EQ(window.shownPage(), kComponentsPage);
    EXPECT_TRUE(uninstall->isVisibleTo(&window) && uninstall->isEnabled());
    // Installed without the wizard's pages, so that there is something to uninstall whatever is
    // ticked.
    controller.components().installWordMode(Components::Install, 0);
    alerts.answer(L"No");
    controller.doUninstall();
    EXPECT_EQ(window.shownPage(), kComponentsPage);
    alerts.answer(L"Yes");
    controller.doUninstall();
    EXPECT_EQ(window.shownPage(), kUninstalledPage);
    EXPECT_EQ(window.findChild<QLabel*>("title")->text(), "Finish");
    EXPECT_FALSE(QFileInfo(data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle")).isSymLink());
    EXPECT_THAT(logText(),
                HasSubstr("Uninstalling: Inkwell for each Microsoft Word found Result: Succeeded"));
    EXPECT_EQ(alerts.takeTexts().size(), 2u);
}

// The texts of the page that the wizard shows.
std::string shownText(const CustomizerWindow& window)
{
    QStringList shown;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window))
            shown << label->text();
    return shown.join('\n').toStdString();
}

// The add-in alone, installed where no word processor was found, said that it was installed.
TEST_F(CustomizerTest, InstallingTheAddInAloneSaysWhetherAWordProcessorTookIt)
{
    // Without a host first: one written for a pass stays for the next.
    for (const bool withHost : {false, true}) {
        SCOPED_TRACE(withHost);
        if (withHost)
            writeHost(root, "Write 16", 16);
        qcController controller;
        CustomizerWindow window(controller);
        controller.start(qcController::kInkwellFromMenu);
        ASSERT_EQ(window.shownPage(), kInkwellWelcomePage);
        controller.next(); // Install, the first choice.
        ASSERT_EQ(window.shownPage(), kInkwellSummaryPage);
        EXPECT_THAT(shownText(window), HasSubstr(withHost ? "The Inkwell add-in is installed."
                                                          : "the Inkwell add-in was not installed"));
        EXPECT_EQ(QFileInfo(data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle")).isSymLink(),
                  withHost);
    }
}

// The add-in's own pages take the add-in away and leave the other components, and say whether it could be.
TEST_F(CustomizerTest, UninstallingTheAddInAloneLeavesTheOtherComponents)
{
    writeHost(root, "Write 16", 16);
    const QString startup = data("qmwrite/Startup/Word");
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        qcController controller;
        Components& components = controller.components();
        // Each pass installs both components again, since the first takes the add-in away.
        ASSERT_EQ(components.installWordMode(Components::Install, 0), 1);
        ASSERT_EQ(components.installServicesMode(Components::Install, 0), 1);
        CustomizerWindow window(controller);
        controller.start(qcController::kInkwellFromMenu);
        ASSERT_EQ(window.shownPage(), kInkwellWelcomePage);
        const QList<QRadioButton*> choices = window.findChildren<QRadioButton*>();
        (*std::ranges::find(choices, "Uninstall Quillmark Inkwell", &QRadioButton::text))->click();
        alerts.answer(L"Yes");
        // Its folder can't be changed but with rights, which are refused.
        const PrivilegedRunner::Scoped runner(
            [](const QString&, const QStringList&, QByteArray&) { return PrivilegedRunner::kRefused; });
        std::optional<HeldToPermissions> user;
        if (refused) {
            // Without this a test run by root could write to the folder despite its permissions,
            // and the removal would go through.
            user.emplace();
            ASSERT_TRUE(user->held());
            // Removing a link needs write permission on the folder that holds it, not on the link.
            QFile(startup).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        controller.next();
        // Put back before the checks, so that the fixture can clear the folder for the next test.
        QFile(startup).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        user.reset();
        ASSERT_EQ(window.shownPage(), kInkwellFinishPage);
        EXPECT_EQ(QFileInfo(startup + "/Quillmark INKW Word 16.bundle").isSymLink(), refused);
        EXPECT_THAT(shownText(window), HasSubstr(refused ? "Quillmark Inkwell could not be removed"
                                                         : "Quillmark Inkwell has been removed"));
        EXPECT_TRUE(QFileInfo::exists(data("applications/qmservice.desktop")));
        EXPECT_THAT(logText(), testing::Not(HasSubstr("Uninstalling: Quillmark Find and Cite")));
    }
    EXPECT_THAT(logText(), HasSubstr("Uninstalling: Inkwell for each Microsoft Word found Result: Failed"));
}

// Without a word processor there is no add-in to remove: that is no failure of the uninstall.
TEST_F(CustomizerTest, UninstallWithoutAWordProcessorSaysThatAllWasRemoved)
{
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    alerts.answer(L"Yes");
    controller.doUninstall();
    ASSERT_EQ(window.shownPage(), kUninstalledPage);
    EXPECT_THAT(shownText(window),
                HasSubstr("The external components of Quillmark have been removed from this computer."));
    EXPECT_THAT(logText(),
                HasSubstr("Uninstalling: Inkwell for each Microsoft Word found Result: Succeeded"));
}

TEST_F(CustomizerTest, AChangedStartupFolderIsRememberedUntilReset)
{
    const QString word = writeHost(root, "Write 16", 16);
    const CPath chosen = root.path() / "My Startup";
    QDir().mkpath(chosen.qstring());
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kInkwellFromMenu);
    controller.skipToAltINKW();
    EXPECT_EQ(window.shownPage(), kLocationsPage);
    ASSERT_EQ(controller.locations().size(), 1);
    EXPECT_FALSE(controller.isUserLocation(0));
    auto* table = window.findChild<QTableView*>();
    table->setFocus();
    for (const int selected : {1, 0}) {
        CommandRouter::shared().run("edit.selectAll", table);
        EXPECT_EQ(table->selectionModel()->selectedRows().size(), selected); // Select All, then Unselect All.
    }
    // Compares with the text in the program's language, as the buttons are labelled in it. The
    // cast gives both returns one type, which a lambda without a stated return type needs.
    const auto button = [&window](const char* title) {
        for (auto* found : window.findChildren<QPushButton*>())
            if (found->text() == qLocalString(title))
                return found;
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* remove = button("Remove…");
    QPushButton* reset = button("Reset");
    ASSERT_TRUE(remove && reset);
    // The loop above left nothing selected, and the buttons act on a selected row.
    table->selectRow(0);
    // The answer is laid ready before the click, which opens the panel and doesn't return until it
    // is closed.
    filePanels.answer(chosen);
    button("Change…")->click();
    EXPECT_EQ(controller.locations(), QStringList{word + "|||" + chosen.qstring() + "|||16"});
    EXPECT_TRUE(controller.isUserLocation(0));
    // Remembered for the next run.
    qcController next;
    // A new controller knows nothing of the first one's list, so the folder it finds must come
    // from the stored preferences.
    next.hosts().constructWordAndStartupPaths();
    EXPECT_EQ(next.hosts().wordAndStartupPaths(), controller.locations());
    // The changed row stays selected, so that it can be reset or removed at once.
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(remove->isEnabled() && reset->isEnabled());

    reset->click();
    // After the reset the folder is worked out again from the version: 16 goes to the user's data.
    EXPECT_EQ(WordLocation::parse(controller.locations().value(0)).startup, data("qmwrite/Startup/Word"));
    EXPECT_FALSE(controller.isUserLocation(0));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_FALSE(remove->isEnabled() || reset->isEnabled());
}

// Where no word processor was found, the add-in can't be chosen until one is located by hand, which is then
// given it; and it can't be once none is left.
TEST_F(CustomizerTest, AHostLocatedWhereNoneWasFoundIsGivenTheAddIn)
{
    const QString word = root.write("elsewhere/bin/qmwrite", "#!/bin/sh\n").qstring();
    // No entry is written for this program, and it lies outside of the applications folder, so the
    // wizard begins without a host.
    QFile(word).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kCustomFromMenu);
    ComponentModel& model = controller.componentModel();
    const QModelIndex inkwell = model.index(0, 0, model.index(0, 0));
    EXPECT_FALSE(model.flags(inkwell) & Qt::ItemIsEnabled);
    controller.next();
    controller.skipToAltINKW();
    filePanels.answer(CPath(word));
    alerts.answer(L"No");
    controller.askUserForWord();
    // Locating a host ticks the add-in without a further click, and with it its group.
    EXPECT_TRUE(model.flags(inkwell) & Qt::ItemIsEnabled);
    EXPECT_EQ(model.data(inkwell, Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole), Qt::Checked);

    // Taken away again, and put back.
    alerts.answer(L"Uninstall");
    controller.doACminus(0);
    EXPECT_TRUE(controller.locations().isEmpty());
    EXPECT_FALSE(model.flags(inkwell) & Qt::ItemIsEnabled);
    filePanels.answer(CPath(word));
    alerts.answer(L"No");
    controller.askUserForWord();
    controller.next();
    ASSERT_EQ(window.shownPage(), kFinishPage);
    EXPECT_THAT(logText(), HasSubstr("Installing: Inkwell for each Microsoft Word found Result: Succeeded"));
    EXPECT_TRUE(QFileInfo(data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle")).isSymLink());
}

TEST_F(CustomizerTest, AHostLocatedByHandJoinsTheListWithItsOwnStartupFolder)
{
    // Not in the applications folder, so no search finds it.
    const QString prefix = (root.path() / "elsewhere").qstring();
    QDir().mkpath(prefix + "/bin");
    QDir().mkpath(prefix + "/share/applications");
    QFile(root.write("elsewhere/bin/qmwrite", "#!/bin/sh\n").qstring())
        .setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // An entry in share/applications beside the program's bin folder is enough to tell the
    // version, 14 here, even where no search looks.
    root.write("elsewhere/share/applications/qmwrite.desktop",
               "[Desktop Entry]\nExec=qmwrite --host-version 14\n");
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kInkwellFromMenu);
    EXPECT_TRUE(controller.locations().isEmpty());
    filePanels.answer(CPath(prefix + "/bin/qmwrite"));
    alerts.answer(L"No");
    controller.askUserForWord();
    // Version 14 has its startup folder in its own tree, so the list names the one below
    // "elsewhere".
    EXPECT_EQ(controller.locations(),
              QStringList{prefix + "/bin/qmwrite|||" + prefix + "/share/qmwrite/Startup/Word|||14"});

    // One that no entry starts, as the build's own, runs as the newest version.
    const QString bare = root.write("bare/bin/qmwrite", "#!/bin/sh\n").qstring();
    QFile(bare).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    filePanels.answer(CPath(bare));
    alerts.answer(L"No");
    controller.askUserForWord();
    EXPECT_THAT(controller.locations(),
                testing::Contains(bare + "|||" + data("qmwrite/Startup/Word") + "|||16"));

    // A folder without a host's program, and a file that lies beside one but has another name.
    for (const CPath& notAHost : {root.path() / "Applications", root.write("bare/bin/other", "x")}) {
        filePanels.answer(notAHost);
        alerts.answer(L"OK");
        controller.askUserForWord();
        // The last text is taken, since those of the questions above are still in the list.
        EXPECT_THAT(alerts.takeTexts().back(),
                    HasSubstr(L"does not seem to be in a Microsoft Word installation"));
    }
}

} // namespace
