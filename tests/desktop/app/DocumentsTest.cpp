/*
 * Drives the desktop shell as a user would and checks how libraries are created, replaced,
 * recovered and opened. The tests share one pattern: answers for the file panels and alerts are
 * queued first, then a command runs and consumes them in order, then the alert texts are taken and
 * compared. Taking the texts empties the list, so a later check sees just what came after the last
 * one. Outcomes are also read from the windows that are open, the record counts and what is left
 * on disk in the test's folder.
 */
#include "desktop/app/ShellTest.h"
#include "desktop/shell/documents/RecentLibraries.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "support/Permissions.h"

#include <sys/wait.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Documents = ShellTest;

// Passed along with a file panel's answer to act on the panel before it is accepted. The accessory
// must itself be the check box: qobject_cast gives null for any other widget, and the call would
// then go through a null pointer.
void tickPackageBox(const FilePanel& panel)
{
    qobject_cast<QCheckBox*>(panel.accessory)->setChecked(true);
}

// Imports the records as a single XML text, so the count grows by exactly that many. ASSERT_EQ
// needs a function that returns void, and a failed import ends just this helper, not the test that
// called it.
void addRecords(const ILibraryWindow& library, int count)
{
    std::string xml = "<xml><records>";
    for (int i = 0; i < count; ++i)
        xml += "<record><titles><title>Title</title></titles></record>";
    CBasePtr<OVServices::IRecordList> added;
    ASSERT_EQ(library.getDatabase()->ImportRecords(xml + "</records></xml>", nullptr, added), Status::Ok);
}

TEST_F(Documents, ANewPackageOpensAsThePackageUnderAnyOfItsNames)
{
    launchWithLibrary();
    // The panel is answered with a plain library name; the ticked box turns it into the package
    // Refs.qmkp, which holds Refs.qmk inside.
    filePanels.answer(folder / "Refs.qmk", 0, tickPackageBox);
    run("file.new");
    ASSERT_THAT(openNames(), ElementsAre("Refs.qmkp", "Test.qmk"));
    EXPECT_EQ(RecentLibraries::paths().front(), (folder / "Refs.qmkp").canonical());

    const ILibraryWindow* refs = documents().frontDocument();
    // The link has an upper-case extension and points at the library inside the package, so
    // neither the spelling nor the target names the package directly. Comparing window pointers
    // below shows that no second window is opened.
    std::filesystem::create_symlink((folder / "Refs.qmkp/Refs.qmk").native(), (folder / "Link.QMK").native());
    for (const char* name : {"Refs.qmkp/", "Refs.qmkp/Refs.qmk", "Refs.qmkp/../Refs.qmkp", "Link.QMK"})
        EXPECT_EQ(documents().openDocumentWithContentsOfFile(folder / name), refs) << name;

    filePanels.answer(folder / "Refs.qmk", 0, tickPackageBox);
    run("file.new");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Refs.qmkp\" already exists")));

    // Named as the library beside it, or as the package itself: nothing is asked of replacing either, which
    // the package would do to neither.
    filePanels.answer(folder / "Test", 0, tickPackageBox);
    // "Test" has no extension and becomes Test.qmkp, which can stand beside the open Test.qmk.
    run("file.new");
    EXPECT_THAT(openNames(), ElementsAre("Test.qmkp", "Refs.qmkp", "Test.qmk"));
    filePanels.answer(folder / "Refs.qmkp", 0, tickPackageBox);
    run("file.new");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Refs.qmkp\" already exists")));
}

TEST_F(Documents, ANewLibraryWhoseNameLeavesItsLogNoRoomIsRefusedWithTheReason)
{
    launchWithLibrary();
    // In bytes, with the extension: the log's name adds four, and the file system takes 255. "é" is two.
    const std::wstring fits = L"a" + std::wstring(123, L'\u00E9') + L".qmk";
    // At 252 bytes the log's name would take 256, one too many. The longest name that fits has
    // 251: one for "a", 246 for the 123 accented letters and 4 for the extension.
    for (const std::size_t bytes : {252, 253, 254, 255})
        filePanels.answer(folder / (std::wstring(bytes - 4, L'a') + L".qmk"));
    // Just 128 characters long but 252 bytes, so a check that counted characters would let it
    // through.
    filePanels.answer(folder / (std::wstring(124, L'\u00E9') + L".qmk"));
    filePanels.answer(folder / (std::wstring(124, L'\u00E9') + L".qmk"), 0, tickPackageBox);
    // The package's name and the library's in it make a path longer than SQLite opens.
    filePanels.answer(folder / fits);
    // The box is unticked explicitly because the answer before ticked it. The same name is then
    // accepted as a plain library.
    filePanels.answer(folder / fits, 0, [](const FilePanel& panel) {
        qobject_cast<QCheckBox*>(panel.accessory)->setChecked(false);
    });
    // One command uses up all eight answers: the panel comes back after each of the seven
    // refusals, and the last answer ends it.
    run("file.new");
    // A name that another program chose.
    EXPECT_EQ(documents().newDocument(folder / (std::wstring(248, L'a') + L".qmk")), nullptr);
    const auto told = alerts.takeTexts();
    // Seven refusals from the panel and one from the direct call to newDocument.
    EXPECT_EQ(told.size(), 8u);
    EXPECT_THAT(told, testing::Each(HasSubstr(L"name of the library is too long")));
    EXPECT_THAT(openNames(), testing::UnorderedElementsAre(QString::fromStdWString(fits), "Test.qmk"));
}

TEST_F(Documents, ANewLibraryReplacesOnlyWhatTheUserGaveUp)
{
    ILibraryWindow& old = launchWithLibrary("Old.qmk");
    addRecords(old, 2);
    filePanels.answer(folder / "Old.qmk");
    alerts.answer(L"Replace");
    run("file.new");
    // Agreeing to replace is not enough while the library is open. The refusal comes after the
    // question, hence the last text, and the two records must survive.
    EXPECT_THAT(alerts.takeTexts().back(), HasSubstr(L"is in use"));
    EXPECT_EQ(old.getDatabase()->GetRecordCount(), 2);

    // A data folder without its library: creating Orphan.qmk would take over the files in it, so
    // the user is asked first.
    const CPath paper = folder.write("Orphan.Data/PDF/paper.pdf", "%PDF");
    // Refusal has to come first, as it must leave the paper in place for the second round to
    // remove.
    for (const bool replace : {false, true}) {
        filePanels.answer(folder / "Orphan.qmk");
        alerts.answer(replace ? L"Yes" : L"No");
        run("file.new");
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Orphan.Data")));
        EXPECT_EQ(paper.exists(), !replace);
        EXPECT_EQ((folder / "Orphan.qmk").exists(), replace);
    }

    documents().closeDocument(old);
    filePanels.answer(folder / "Old.qmk");
    alerts.answer(L"Replace");
    run("file.new");
    // With the library closed, the question about replacing is the one alert left, and the new
    // library starts empty.
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    EXPECT_EQ(documents().frontDocument()->getDatabase()->GetRecordCount(), 0);
    EXPECT_THAT(openNames(), ElementsAre("Old.qmk", "Orphan.qmk"));
}

TEST_F(Documents, ALibraryGivenUpStaysWholeUntilItsReplacementIs)
{
    ILibraryWindow& library = launchWithLibrary("Kept.qmk");
    addRecords(library, 2);
    const CPath paper = folder.write("Kept.Data/PDF/paper.pdf", "%PDF");
    documents().closeDocument(library);
    // Opens the file through the database service instead of a window, so the shell's state plays
    // no part. A failed open gives -1, which can't be mistaken for an empty library.
    const auto keptCount = [&] {
        CBasePtr<OVServices::IDatabase> kept;
        EXPECT_EQ(GetDatabaseService()->OpenDatabase((folder / "Kept.qmk").utf8(), {}, nullptr, kept),
                  Status::Ok);
        return kept ? kept->GetRecordCount() : -1;
    };
    // Returns the names that begin with a dot, so an empty list means that no staging folder was
    // left behind. QDir::Hidden is needed, or such names would not be listed at all.
    const auto onlyTheUsersFiles = [&] {
        QStringList names =
            QDir(folder.path().qstring()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeIf([](const QString& name) { return !name.startsWith('.'); });
        return names;
    };

    // The user agrees to replace it, and then the recovery fails.
    alerts.answer(L"OK");
    alerts.answer(L"Replace");
    // The first panel picks the source and the second the destination. Gone.qmk does not exist, so
    // the recovery fails after Kept.qmk has been given up.
    filePanels.answer(folder / "Gone.qmk");
    filePanels.answer(folder / "Kept.qmk");
    run("tools.recoverLibrary");
    EXPECT_THAT(alerts.takeTexts().back(), HasSubstr(L"could not be recovered"));
    EXPECT_EQ(keptCount(), 2);
    EXPECT_EQ(ContentsOf(paper), "%PDF");
    EXPECT_THAT(onlyTheUsersFiles(), testing::IsEmpty());

    filePanels.answer(folder / "Kept.qmk");
    alerts.answer(L"Replace");
    run("file.new");
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    EXPECT_EQ(documents().frontDocument()->getDatabase()->GetRecordCount(), 0);
    // Once the replacement succeeds, the former library's data goes with it.
    EXPECT_FALSE(paper.exists());
    EXPECT_THAT(onlyTheUsersFiles(), testing::IsEmpty());
}

TEST_F(Documents, WhatAStoppedReplacementLeftIsPutRightWhenTheLibraryIsOpened)
{
    ILibraryWindow& kept = launchWithLibrary("Kept.qmk");
    addRecords(kept, 2);
    const CPath paper = folder.write("Kept.Data/PDF/paper.pdf", "%PDF");
    documents().closeDocument(kept);
    for (const char* name : {"Fresh.qmk", "Moved.qmk", "Expanded.qmk"})
        documents().closeDocument(*documents().newDocument(folder / name));
    folder.write("Moved.Data/PDF/new.pdf", "%PDF");
    folder.write("Expanded.Data/PDF/new.pdf", "%PDF");

    // Yields a process id whose owner has ended. The child leaves through _exit so that it runs
    // none of the test program's exit handlers, and waitpid reaps it, since an unreaped child
    // would still count as an existing process.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    // Builds the hidden folder that a replacement by the given process would leave, with "former"
    // for what was moved aside. EXPECT_TRUE is used because ASSERT_TRUE can't stand in a function
    // that returns a value.
    const auto staging = [&](pid_t owner, const char* name) {
        const CPath path = folder / (".quillmark-" + Orvane::CP::StagingOwner(owner) + "-" + name);
        EXPECT_TRUE(CDir::create(path / "former"));
        return path;
    };
    // Stopped before the new library arrived, after the new one's file arrived, and after all but the
    // clearing away; and one of a program that still runs.
    const CPath putBack = staging(ended, "aaaaaa");
    // The library and its data are both aside and new.qmk has not reached its place, so the former
    // library is the one to restore.
    ASSERT_TRUE(CFileUtils::rename(folder / "Kept.qmk", putBack / "former/Kept.qmk"));
    ASSERT_TRUE(CFileUtils::rename(folder / "Kept.Data", putBack / "former/Kept.Data"));
    folder.write(putBack.get_item(CPath::item_name) / "new.qmk", "new");
    const CPath completed = staging(ended, "bbbbbb");
    // Moved.qmk is already in place but its data still waits in staging, so the replacement has to
    // be completed, not undone.
    ASSERT_TRUE(CFileUtils::rename(folder / "Moved.Data", completed / "new.Data"));
    folder.write(completed.get_item(CPath::item_name) / "former/Moved.qmk", "former");
    // The same, for a library that an expansion brought, under the name it was expanded as.
    const CPath expanded = staging(ended, "ffffff");
    ASSERT_TRUE(CFileUtils::rename(folder / "Expanded.Data", expanded / "expanded.Data"));
    folder.write(expanded.get_item(CPath::item_name) / "former/Expanded.qmk", "former");
    const CPath cleared = staging(ended, "cccccc");
    folder.write(cleared.get_item(CPath::item_name) / "former/Fresh.qmk", "former");
    // No Blocked.qmk stands in the folder, but a Blocked.Data with another paper does, and it is
    // in the way of putting the former one back.
    const CPath blocked = staging(ended, "eeeeee");
    folder.write(blocked.get_item(CPath::item_name) / "former/Blocked.qmk", "former");
    folder.write(blocked.get_item(CPath::item_name) / "former/Blocked.Data/PDF/former.pdf", "%PDF");
    folder.write("Blocked.Data/PDF/other.pdf", "%PDF");
    // The parent process is still running while the test does, so its staging folder must be left
    // alone.
    const CPath running = staging(getppid(), "dddddd");
    folder.write(running.get_item(CPath::item_name) / "former/Gone.qmk", "former");

    // As at start-up, which reopens the recent libraries that are there.
    EXPECT_THAT(RecentLibraries::paths(), testing::Contains((folder / "Kept.qmk").canonical()));
    // Reading the recent list is the first call into the shell since the folders were staged, so
    // the library is back, and the user told, before anything is opened.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"\"Kept.qmk\" has been put back as it was")));
    EXPECT_EQ(
        documents().openDocumentWithContentsOfFile(folder / "Kept.qmk")->getDatabase()->GetRecordCount(), 2);
    EXPECT_EQ(ContentsOf(paper), "%PDF");
    for (const char* name : {"Moved.qmk", "Fresh.qmk", "Expanded.qmk"})
        EXPECT_TRUE(documents().openDocumentWithContentsOfFile(folder / name)) << name;
    EXPECT_TRUE((folder / "Moved.Data/PDF/new.pdf").exists());
    EXPECT_TRUE((folder / "Expanded.Data/PDF/new.pdf").exists());
    // Its former file lies in the running program's staging folder and is not brought back, so the
    // library counts as missing.
    EXPECT_FALSE(documents().openDocumentWithContentsOfFile(folder / "Gone.qmk"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not be found")));
    // A former library that can't be put back stays where it is, and the user is told so once.
    for (const bool first : {true, false}) {
        EXPECT_FALSE(documents().openDocumentWithContentsOfFile(folder / "Blocked.qmk"));
        EXPECT_EQ(alerts.takeTexts().size(), first ? 2u : 1u);
    }
    EXPECT_TRUE((blocked / "former/Blocked.qmk").exists());

    const QStringList hidden = QDir(folder.path().qstring())
                                   .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                                   .filter(QRegularExpression("^\\."));
    // Of the six staging folders, the four that could be settled are gone. The blocked one still
    // holds the user's former library, and the running one belongs to a live process.
    EXPECT_THAT(hidden, testing::UnorderedElementsAre(blocked.get_item(CPath::item_name).qstring(),
                                                      running.get_item(CPath::item_name).qstring()));
}

TEST_F(Documents, FilesGoToTheOpenerOfTheirKindAndFailuresAreTold)
{
    launchWithLibrary();
    std::vector<CPath> styles;
    // The comma expression records the path and then returns null, so the opener yields no window.
    // The upper-case extension of Plain.QMS must still reach it.
    documents().setOpener(FileKind::Style,
                          [&](const CPath& path) { return styles.push_back(path), nullptr; });
    documents().openDocumentWithContentsOfFile(folder.write("Plain.QMS", ""));
    EXPECT_THAT(styles, ElementsAre(folder / "Plain.QMS"));

    // A missing file, a file that is no library and a folder: each must give one alert, not a
    // chain of them.
    for (const CPath& path : {folder / "Gone.qmk", folder.write("Text.qmk", "no library"), folder.path()}) {
        EXPECT_FALSE(documents().openDocumentWithContentsOfFile(path));
        EXPECT_EQ(alerts.takeTexts().size(), 1u) << path.utf8();
    }
    EXPECT_FALSE(documents().newDocument(folder / "Text.qmk"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not be created")));

    // A folder that can't be written is told as such, not as access denied.
    const CPath locked = folder / "Locked";
    ASSERT_TRUE(CDir::create(locked));
    std::filesystem::permissions(locked.native(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    ObeyPermissions(true);
    EXPECT_FALSE(documents().newDocument(locked / "New.qmk"));
    ObeyPermissions(false);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"not full, write-protected, or damaged")));
    // None of the failed paths, nor the style, may enter the recent list.
    EXPECT_THAT(RecentLibraries::paths(), ElementsAre((folder / "Test.qmk").canonical()));
}

TEST_F(Documents, RecoveryReportsTheRealCountOrItsFailureAndSparesTheSource)
{
    ILibraryWindow& library = launchWithLibrary("My.Refs.qmk");
    addRecords(library, 1003);
    documents().closeDocument(library);
    // Queues the answers in the order the command asks for them and returns the last alert.
    // "Replace" is queued just when the destination exists, so that no unused answer is left for a
    // later alert.
    const auto recover = [&](const CPath& source, const CPath& destination) {
        alerts.answer(L"OK");
        if ((folder / destination).exists())
            alerts.answer(L"Replace");
        filePanels.answer(folder / source);
        filePanels.answer(folder / destination);
        run("tools.recoverLibrary");
        return alerts.takeTexts().back();
    };

    EXPECT_THAT(recover("My.Refs.qmk", "My.Refs.qmk"), HasSubstr(L"cannot be replaced"));
    // Panel 1 is the destination panel of that first recovery. The suggested name drops only the
    // last extension, so the dot inside "My.Refs" stays.
    EXPECT_EQ(filePanels.takePanels().at(1).name, L"My.Refs-Saved.qmk");
    EXPECT_THAT(recover("Gone.qmk", "Nothing.qmk"), HasSubstr(L"could not be recovered"));
    // 1003 records are enough to need a thousands separator, and the count in the recovered file
    // is then checked against the number told.
    EXPECT_THAT(recover("My.Refs.qmk", "Saved.qmk"), HasSubstr(L"recovered: 1,003."));
    EXPECT_EQ(documents().openLibrary(folder / "Saved.qmk")->getDatabase()->GetRecordCount(), 1003);
}

} // namespace
