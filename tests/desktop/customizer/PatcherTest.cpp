#include "desktop/customizer/CustomizerWindow.h"
#include "desktop/customizer/HostDiscovery.h"
#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/InstallRoots.h"
#include "desktop/customizer/PrivilegedRunner.h"
#include "desktop/customizer/qcController.h"
#include "foundation/prefs/Preferences.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gmock/gmock.h>

using namespace Customizer;
using testing::HasSubstr;

namespace {

QString data(const QString& below)
{
    return Platform::Folders::applicationData() + '/' + below;
}

QString styles()
{
    return Common::Preferences::GetDefaultFolder(L"Styles").qstring();
}

std::string logText()
{
    return ContentsOf(CPath(InstallLog::file().string()));
}

// The update's tool as it is run with administrator rights: here, as the user.
int runAsUser(const QString& program, const QStringList& arguments, QByteArray& output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 255;
}

// The texts and buttons that the window shows.
std::string shown(const CustomizerWindow& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window))
            texts << label->text().remove(QChar(0x200B)); // Where a long path may break.
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        if (button->isVisibleTo(&window) && button->isEnabled())
            texts << '[' + button->text() + ']';
    return texts.join('\n').toStdString();
}

std::string titleOf(const CustomizerWindow& window)
{
    return window.findChild<QLabel*>("title")->text().toStdString();
}

class PatcherTest : public testing::Test {
protected:
    PatcherTest()
    {
        strApplicationsFolder = (root.path() / "Applications").qstring();
        strSystemRoot = (root.path() / "system").qstring();
        strCustomizerResources = (root.path() / "resources").qstring();
        for (const char* folder : {"applications", "qmwrite", "Quillmark/Logs/Customizer"})
            QDir(data(folder)).removeRecursively();
        QDir(Common::Preferences::GetDefaultFolder(L"").qstring()).removeRecursively();
        Platform::PreferenceDomain::named("com.MarlowPenrith.QuillmarkCustomizer").clear();
        // The update's tool, in the customizer's folder: it writes down how it was run, and answers as the
        // copy's "answer" file says: patchable, not (the patch doesn't apply) or fails (it applies, but
        // patching fails). Its listing names the files that the patch changes, with lines that must be left
        // alone.
        root.write("resources/Patchfile.patch", "the patch");
        root.write("resources/applyPatch", R"(#!/bin/sh
echo "$*" >> "$(dirname "$0")/calls"
copy=$2
content="$copy/share/quillmark"
answer=$(cat "$copy/answer")
case "$5" in
-n) test "$answer" != not; exit;;
-C) echo "added,$content/Styles/New.qms"
    echo "changed,$content/Styles/APA.qms"
    echo "deleted,$content/Styles/Old.qms"
    echo "deleted,$content/Styles/Never Installed.qms"
    echo "added,$content/Filters/New.qmf"
    echo "added,$content/Styles/Three.qms,three"
    echo "added,$copy/Outside.qms"
    echo "deleted,$content/../Victim.qms"
    echo "changed,$content/Styles/.."
    exit;;
esac
test "$answer" = patchable || exit 3
echo new > "$content/Styles/New.qms"
echo new > "$content/Styles/APA.qms"
rm "$content/Styles/Old.qms"
echo new > "$content/Filters/New.qmf"
echo new > "$content/Styles/Three.qms"
echo new > "$copy/Outside.qms"
)");
        QFile::setPermissions(tool(), QFile::ReadOwner | QFile::ExeOwner);
        // What the user installed of the content files: styles, and no filters.
        QDir().mkpath(styles());
        for (const char* name : {"APA.qms", "Old.qms"}) {
            QFile style(styles() + '/' + name);
            style.open(QIODevice::WriteOnly);
            style.write("old\n");
        }
        // A word processor, whose add-in an update installs again.
        QDir().mkpath(root.path().qstring() + "/Applications/Write 16/share/applications");
        QFile::setPermissions(root.write("Applications/Write 16/bin/qmwrite", "#!/bin/sh\n").qstring(),
                              QFile::ReadOwner | QFile::ExeOwner);
        root.write("Applications/Write 16/share/applications/qmwrite.desktop",
                   "[Desktop Entry]\nType=Application\nExec=qmwrite %F\n");
    }
    ~PatcherTest() override
    {
        strApplicationsFolder.reset();
        strSystemRoot.reset();
        strCustomizerResources.reset();
    }

    QString tool() const { return (root.path() / "resources/applyPatch").qstring(); }
    QStringList calls() const
    {
        return QString::fromStdString(ContentsOf(root.path() / "resources/calls"))
            .split('\n', Qt::SkipEmptyParts);
    }
    QString patch() const { return (root.path() / "resources/Patchfile.patch").qstring(); }

    // A copy's installed tree below the root: its program, its add-in build, its content files, and what
    // the tool answers for it.
    QString writeCopy(const std::string& below, const char* answer) const
    {
        QFile::setPermissions(root.write(below + "/bin/quillmark", "#!/bin/sh\n").qstring(),
                              QFile::ReadOwner | QFile::ExeOwner);
        root.write(below + "/lib/quillmark/QuillmarkInkw.bundle", "the add-in");
        root.write(below + "/share/quillmark/Styles/APA.qms", "old\n");
        root.write(below + "/share/quillmark/Styles/Old.qms", "old\n");
        root.write(below + "/answer", answer);
        return (root.path() / below).qstring();
    }
    // A desktop entry that opens libraries with that command.
    static void writeEntry(const QString& file, const QString& exec)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile entry(file);
        entry.open(QIODevice::WriteOnly);
        entry.write(("[Desktop Entry]\nType=Application\nExec=" + exec +
                     " %F\nMimeType=application/x-quillmark-style;application/x-quillmark-library;\n")
                        .toUtf8());
    }

    TemporaryFolder root;
};

TEST_F(PatcherTest, EachCopyTheDesktopKnowsIsAskedAboutAndUpdatedWithItsAddInAndInstalledContent)
{
    // The copy in the usual place, which both its own entry and the user's name; one the patch doesn't
    // apply to; and one elsewhere, which the user's entry alone names, that fails to be patched.
    const QString usual = writeCopy("Applications/Quillmark R7", "patchable");
    writeEntry(usual + "/share/applications/quillmark.desktop", "quillmark");
    const QString old = writeCopy("Applications/Quillmark Old", "not");
    writeEntry(old + "/share/applications/quillmark.desktop", "quillmark");
    const QString failing = writeCopy("elsewhere/" + std::string(150, 'a') + "/Quillmark Copy", "fails");
    writeEntry(data("applications/copy.desktop"), '"' + failing + "/bin/quillmark\"");
    writeEntry(data("applications/quillmark.desktop"), '"' + usual + "/bin/quillmark\"");
    // An entry of another kind of file is not a copy.
    root.write("Applications/Write 16/share/applications/other.desktop",
               "[Desktop Entry]\nExec=quillmark\nMimeType=text/plain;\n");

    // Beside the folders of the kinds of content, which a path that climbs out of the copy's would reach.
    const QString victim = Common::Preferences::GetDefaultFolder(L"").qstring() + "/../Victim.qms";
    QFile(victim).open(QIODevice::WriteOnly);

    qcController controller;
    CustomizerWindow window(controller);
    // While a copy is patched, nothing can be clicked: a Cancel would be taken once it is done.
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    const QPushButton* cancel = *std::ranges::find(buttons, "Cancel", &QPushButton::text);
    bool clickable = false;
    const PrivilegedRunner::Scoped administrator(
        [&](const QString& program, const QStringList& arguments, QByteArray& output) {
            clickable = clickable || cancel->isEnabled();
            return runAsUser(program, arguments, output);
        });
    controller.start(qcController::kUpdate);
    EXPECT_EQ(window.shownPage(), kUpdateWelcomePage);
    EXPECT_THAT(shown(window), HasSubstr("Welcome to Quillmark R7.1.2 Update"));
    EXPECT_EQ(controller.secretIdentity(), "Customizer_Patcher");
    controller.next();
    EXPECT_EQ(window.shownPage(), kReadMePage);
    controller.next();
    EXPECT_EQ(controller.quillmarks(), (QStringList{failing, usual}));
    EXPECT_THAT(logText(), HasSubstr("**  Patcher Started                                 **"));
    EXPECT_THAT(logText(), HasSubstr("Found unpatchable instance: " + old.toStdString() + "."));
    EXPECT_THAT(logText(), HasSubstr("Found patchable candidate: " + usual.toStdString() + "."));
    EXPECT_EQ(window.shownPage(), kCopiesFoundPage);
    EXPECT_EQ(titleOf(window), "Found Quillmark");
    EXPECT_THAT(shown(window), HasSubstr("A copy of Quillmark was found at the following location:\n\n" +
                                         failing.toStdString() + "\n\nWould you like to update this copy?"));
    EXPECT_THAT(shown(window), HasSubstr("[No]\n[Yes]"));
    // Its long folder wraps, and leaves the window as wide as it was.
    EXPECT_LE(window.minimumSizeHint().width(), 760);

    // Yes: the patch fails, and the same copy is offered again; No passes it over.
    controller.next();
    EXPECT_EQ(window.shownPage(), kCopiesFoundPage);
    EXPECT_THAT(shown(window),
                HasSubstr("An error occurred while attempting to update a copy of Quillmark at "
                          "this location:\n\n" +
                          failing.toStdString() + "\n\nWould you like to try again?"));
    EXPECT_THAT(shown(window), HasSubstr("[No]\n[Yes]"));
    EXPECT_THAT(shown(window), HasSubstr("[Cancel]")); // And again once it is done.
    controller.back();
    EXPECT_THAT(shown(window), HasSubstr(usual.toStdString() + "\n\nWould you like to update this copy?"));
    controller.next();
    EXPECT_EQ(window.shownPage(), kUpdatedPage);
    EXPECT_THAT(shown(window), HasSubstr("[Done]"));
    EXPECT_FALSE(clickable);

    const QString testing = "-i " + patch() + " -n";
    EXPECT_EQ(calls(),
              (QStringList{"-d " + failing + ' ' + testing, "-d " + usual + ' ' + testing,
                           "-d " + old + ' ' + testing, "-d " + failing + " -i " + patch(),
                           "-d " + usual + " -i " + patch(), "-d " + usual + " -i " + patch() + " -C"}));
    // The add-in comes from the patched copy.
    EXPECT_EQ(QFileInfo(data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle")).symLinkTarget(),
              usual + "/lib/quillmark/QuillmarkInkw.bundle");
    // Added, changed and deleted styles, which the user had installed; the filters, which the user hadn't,
    // and the lines of the listing that name no content file of the copy, are left alone.
    EXPECT_THAT(QDir(styles()).entryList(QDir::Files), testing::ElementsAre("APA.qms", "New.qms"));
    EXPECT_EQ(ContentsOf(CPath(styles() + "/APA.qms")), "new\n");
    EXPECT_FALSE(QDir(Common::Preferences::GetDefaultFolder(L"Filters").qstring()).exists("New.qmf"));
    EXPECT_TRUE(QFile::remove(victim));
}

// The update installs the add-in again, which the word processor holds while it runs: Yes asks the user to
// quit it and changes nothing until Retry finds it gone.
TEST_F(PatcherTest, NothingIsUpdatedWhileTheWordProcessorRuns)
{
    const QString usual = writeCopy("Applications/Quillmark R7", "patchable");
    const PrivilegedRunner::Scoped administrator(runAsUser);
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kUpdate);
    controller.next();
    controller.next();
    ASSERT_EQ(window.shownPage(), kCopiesFoundPage);
    {
        Platform::EventEndpoint wordProcessor;
        ASSERT_TRUE(wordProcessor.listen(Platform::kWordProcessorProgram));
        for (int click = 0; click < 2; ++click) {
            controller.next();
            EXPECT_EQ(window.shownPage(), kWordRunningPage);
            EXPECT_THAT(shown(window),
                        HasSubstr("Microsoft Word is running. Please quit it, then click Retry."));
            EXPECT_THAT(shown(window), HasSubstr("[Retry]"));
        }
        EXPECT_EQ(calls(), QStringList{"-d " + usual + " -i " + patch() + " -n"});
        EXPECT_FALSE(QFileInfo(data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle")).isSymLink());
        EXPECT_EQ(ContentsOf(CPath(styles() + "/APA.qms")), "old\n");
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return !HostDiscovery::isWordRunning(); }));
    controller.next();
    EXPECT_EQ(window.shownPage(), kUpdatedPage);
    EXPECT_EQ(ContentsOf(CPath(styles() + "/APA.qms")), "new\n");
}

TEST_F(PatcherTest, RefusedRightsUpdateNothingAndTryingAgainAsksForThemAgain)
{
    // In the usual place, with no entry that names it.
    const QString usual = writeCopy("Applications/Quillmark R7", "patchable");
    int asked = 0;
    int answer = PrivilegedRunner::kRefused;
    const PrivilegedRunner::Scoped administrator(
        [&](const QString& program, const QStringList& arguments, QByteArray& output) {
            ++asked;
            return answer == 0 ? runAsUser(program, arguments, output) : answer;
        });
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kUpdate);
    controller.next();
    controller.next();
    EXPECT_EQ(controller.quillmarks(), QStringList{usual});
    controller.next();
    EXPECT_EQ(window.shownPage(), kCopiesFoundPage);
    EXPECT_THAT(shown(window),
                HasSubstr("Would you like to try again?\n\nAdministrator rights were not given."));
    EXPECT_THAT(logText(), HasSubstr("Authentication status :Failed"));
    EXPECT_EQ(calls().filter(QRegularExpression(" -C$")), QStringList()); // No listing was asked for.
    EXPECT_FALSE(QFileInfo(data("qmwrite/Startup/Word/Quillmark INKW Word 16.bundle")).isSymLink());
    EXPECT_EQ(ContentsOf(CPath(styles() + "/APA.qms")), "old\n");

    answer = 0;
    controller.next();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(window.shownPage(), kUpdatedPage);
    EXPECT_EQ(ContentsOf(CPath(styles() + "/APA.qms")), "new\n");
}

// pkexec asks at each run: the rights given for one may be refused for the next.
TEST_F(PatcherTest, RightsRefusedAfterTheyWereGivenAreToldAndAskedForAgain)
{
    const QString usual = writeCopy("Applications/Quillmark R7", "patchable");
    const std::vector<int> answers{3, PrivilegedRunner::kRefused, 0}; // Fails, is refused, patches.
    size_t asked = 0;
    const PrivilegedRunner::Scoped administrator(
        [&](const QString& program, const QStringList& arguments, QByteArray& output) {
            const int answer = answers.at(asked++);
            return answer == 0 ? runAsUser(program, arguments, output) : answer;
        });
    qcController controller;
    CustomizerWindow window(controller);
    controller.start(qcController::kUpdate);
    controller.next();
    controller.next();
    controller.next();
    EXPECT_THAT(shown(window), testing::Not(HasSubstr("Administrator rights")));
    controller.next();
    EXPECT_EQ(window.shownPage(), kCopiesFoundPage);
    EXPECT_THAT(shown(window),
                HasSubstr("Would you like to try again?\n\nAdministrator rights were not given."));
    EXPECT_THAT(logText(), HasSubstr("Authentication status :Failed"));
    EXPECT_EQ(ContentsOf(CPath(styles() + "/APA.qms")), "old\n");
    controller.next();
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(window.shownPage(), kUpdatedPage);
    EXPECT_EQ(ContentsOf(CPath(styles() + "/APA.qms")), "new\n");
}

TEST_F(PatcherTest, WithNoCopyThatThePatchAppliesToTheWizardSaysSoAtOnce)
{
    const QString usual = writeCopy("Applications/Quillmark R7", "not");
    for (const bool withTool : {true, false}) {
        SCOPED_TRACE(withTool);
        if (!withTool)
            QFile::remove(tool());
        qcController controller;
        CustomizerWindow window(controller);
        controller.start(qcController::kUpdate);
        controller.next();
        controller.next();
        EXPECT_EQ(window.shownPage(), kNothingToUpdatePage);
        EXPECT_EQ(titleOf(window), "Finish");
        EXPECT_THAT(shown(window), HasSubstr("[Done]"));
        EXPECT_THAT(logText(), HasSubstr("Found unpatchable instance: " + usual.toStdString() + "."));
    }
    EXPECT_EQ(calls(), QStringList{"-d " + usual + " -i " + patch() + " -n"});
}

} // namespace
