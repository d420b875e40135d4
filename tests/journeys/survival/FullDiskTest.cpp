/*
 * Runs the application, its file classes and its separate programs against a disk that has no room
 * left, and checks both what the user is told and what remains afterwards. Most tests follow one
 * path: prepare while there is room, fill the disk, do the work, then compare messages and
 * contents with what was there before. FullDisk may stand on a mounted disk or on a limit on file
 * sizes; the exact wording of a full disk is checked only when it is mounted, and tests that need
 * a real one are skipped otherwise.
 */
#include "support/FullDisk.h"
#include "desktop/content/files/IContentEditors.h"
#include "desktop/files/CompressedLibrary.h"
#include "desktop/preferences/PreferencePanels.h"
#include "desktop/preferences/PreferencesController.h"
#include "desktop/preferences/PreferencesFeature.h"
#include "desktop/preferences/pages/SwitchesPage.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IPdfCollection.h"
#include "support/NextDialog.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestEngine.h"
#include "support/engine/TestLibrary.h"
#include "support/writer/WordFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <gmock/gmock.h>

using namespace OVServices;

namespace {

// The application on a disk with no room left: whatever the user does ends in a message, and the library
// and every file on the disk are as they were.
class FullDiskTest : public ApplicationTest {
protected:
    // What the user could see change: the records in the library and its Trash, and the files on the disk
    // with their sizes, less the database's own, whose pages may be reused in place.
    struct Look {
        // Titles stand for whole records, so a change to another field doesn't show here, only a
        // record gained, lost, retitled or moved.
        std::vector<std::string> records, trash;
        QStringList files;
        bool operator==(const Look&) const = default;
    };

    // Needs the database member to be set, as it reads the records and the Trash through it.
    Look look() const
    {
        Look look;
        CBasePtr<IDatabase> trash;
        CBasePtr<IRecordList> all, trashed;
        ThrowOnError(database->GetAllRecords(all));
        ThrowOnError(database->GetSecondaryDatabase(trash));
        ThrowOnError(trash->GetAllRecords(trashed));
        look.records = TextsOf(*all, Field::Title);
        look.trash = TextsOf(*trashed, Field::Title);
        QDirIterator files(disk.path().qstring(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file = files.nextFileInfo();
            // The filler comes and goes with the test's own fill() and makeRoom(), so it says
            // nothing about the work being tested.
            if (file.fileName() == ".filler")
                continue;
            // Matching by prefix takes in files with longer names, such as Library.qmkx, as well
            // as the library. They are listed without a size, but one that appears or vanishes
            // still makes two looks differ.
            const bool isDatabase = file.fileName().startsWith("Library.qmk");
            look.files << file.filePath() + (isDatabase ? "" : " " + QString::number(file.size()));
        }
        // The directory iterator promises no order, and the lists are compared item by item.
        look.files.sort();
        return look;
    }

    // The answer to the file panel is queued before the command runs, since the panel opens during
    // the command. The option picks the import filter by its text in the panel's combo box.
    void import(const CPath& file, const QString& option)
    {
        filePanels.answer(file, 0, [=](const FilePanel& panel) {
            panel.accessory->findChild<QComboBox*>("importOptions")->setCurrentText(option);
        });
        EXPECT_TRUE(run("file.import", documents().frontDocument()->window()));
    }

    // Gives an empty text on success and the status message on failure, so the same call serves to
    // prepare a record and as a case that has to fail.
    std::wstring attach(const RecordId& id, const CPath& file) const
    {
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        // Starts from the record's present attachments, so the link is added to them.
        Quillmark::IPdfCollection::Edit edit{TextOf(id, Field::FileAttachments)};
        const Status status =
            collection->AddLink({file.utf8()}, true, {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit);
        return status == Status::Ok ? L"" : StatusMessage(status);
    }

    // Declared before the database because members are destroyed in reverse order: the reference
    // to the database is let go before the disk goes away.
    FullDisk disk;
    const CPath library = disk.path() / "Library.qmk";
    CBasePtr<IDatabase> database;
};

CBasePtr<IRecordList> allOf(IDatabase& database)
{
    CBasePtr<IRecordList> all;
    ThrowOnError(database.GetAllRecords(all));
    return all;
}

// Each record carries an abstract of 50,000 bytes, so 20 records come to about 1 MB and 40 to
// about 2 MB.
QByteArray risOf(const QString& title, int count)
{
    QByteArray ris;
    for (int item = 0; item < count; ++item)
        ris += "TY  - JOUR\nTI  - " + title.toUtf8() + "\nAB  - " + QByteArray(50'000, 'a') + "\nER  - \n\n";
    return ris;
}

} // namespace

// Everything the cases need is made while there is room: a record with an attachment, one in the
// Trash, and files to import. The cases then run one after another on the same full disk, and each
// is compared with the same first look, so one that left something behind would also fail those
// after it.
TEST_F(FullDiskTest, EveryKindOfWorkEndsInAMessageAndChangesNothing)
{
    launch();
    ILibraryWindow& window = *documents().newDocument(library);
    database = window.getDatabase();
    const RecordId kept = StoreXML(*database, {}, MakeRecord({{Field::Title, L"Kept"}}), false);
    ASSERT_EQ(attach(kept, folder.write("kept.pdf", TestPdf{.pages = {"Kept"}}.bytes())), L"");
    CBasePtr<IRecordList> trashed;
    ThrowOnError(database->MoveToTrash(
        *ListOf({StoreXML(*database, {}, MakeRecord({{Field::Title, L"Trashed"}}), false)}), nullptr,
        trashed));
    const CPath ris = folder.write("refs.ris", risOf("Imported", 20).toStdString());
    for (const char* name : {"In/a.pdf", "In/b.pdf"})
        folder.write(name, TestPdf{.pages = {name}}.bytes());
    // A little over 1 MiB, written to the ordinary temporary folder, so it is the copy into the
    // library that runs out of room.
    const CPath paper =
        folder.write("paper.pdf", QByteArray(1 << 20, 'p').prepend("%PDF-1.4\n").toStdString());

    disk.fill();
    // Taken after the disk is filled, so that filling it is not counted as a change.
    const Look before = look();
    const struct {
        const char* name;
        std::function<std::vector<std::wstring>()> work;
    } cases[] = {
        {"import RIS", [&] { return import(ris, "RIS"), alerts.takeTexts(); }},
        {"import PDFs", [&] { return import(folder / "In", "PDF File or Folder"), alerts.takeTexts(); }},
        {"attach", [&] { return std::vector{attach(kept, paper)}; }},
        {"edit",
         [&] {
             // A note of 1 MiB can't be stored without new room, even if the database reuses some
             // of its pages.
             const Status status = GetDatabaseExtension()->SetField(*ListOf({kept}), Field::Notes,
                                                                    std::string(1 << 20, 'n'), nullptr);
             return std::vector{status == Status::Ok ? L"" : StatusMessage(status)};
         }},
        {"trash",
         [&] {
             window.messages().Send(AddToTrash{.records = ListOf({kept})});
             return alerts.takeTexts();
         }},
        {"empty the Trash",
         [&] {
             // The question about emptying the Trash is answered in advance, because Send() shows
             // it while it runs.
             alerts.answer(L"Yes");
             window.messages().Send(EmptyTrash{});
             const auto texts = alerts.takeTexts();
             // The question itself is among the texts taken, so there is at least one to step over
             // when the command has asked.
             return std::vector(texts.begin() + 1, texts.end()); // After the question.
         }},
        {"compress",
         [&] {
             EXPECT_FALSE(CreateCompressedLibrary(*database, {}, disk.path() / "Library.qmkx"));
             return alerts.takeTexts();
         }},
        {"new library",
         [&] {
             filePanels.answer(disk.path() / "New.qmk");
             run("file.new", window.window());
             return alerts.takeTexts();
         }},
        {"save a copy",
         [&] {
             filePanels.answer(disk.path() / "Copy.qmk");
             run("file.saveACopy", window.window());
             return alerts.takeTexts();
         }},
    };
    for (const auto& [name, work] : cases) {
        SCOPED_TRACE(name);
        // The work returns its own messages, having emptied the list of alerts, so none carry over
        // into the next case.
        const std::vector<std::wstring> messages = work();
        // Silence is the worst outcome here, so it ends the test at once, where the other checks
        // let the remaining cases run.
        ASSERT_FALSE(messages.empty());
        for (const std::wstring& message : messages)
            std::printf("%s: %s\n", name, Common::ToUTF8(message).c_str());
        // A limit on the size of files is no full disk, and each file of a folder meets it anew.
        if (disk.isMounted()) {
            // Exactly one: work on many records or files must not repeat the same message for
            // each.
            EXPECT_EQ(messages.size(), 1u);
            EXPECT_THAT(messages.back(), testing::HasSubstr(L"disk is full"));
        }
        EXPECT_EQ(look(), before);
    }

    disk.makeRoom();
    import(ris, "RIS");
    // The 20 imported records and Kept make 21; the one in the Trash isn't counted. It also shows
    // that the library is still usable after all the failures.
    EXPECT_EQ(database->GetRecordCount(), 21);
}

// Room for some of the work but not all: the disk fills in the middle of its transaction.
TEST_F(FullDiskTest, WorkThatFillsTheDiskPartWayIsToldAndLosesNothing)
{
    if (!disk.isMounted())
        GTEST_SKIP() << "A limit on the size of files is no full disk.";
    launch();
    ILibraryWindow* window = documents().newDocument(library);
    database = window->getDatabase();
    std::vector<RecordId> trashed;
    // Thirty records with notes of 50,000 characters, of which the first ten go to the Trash. That
    // leaves enough data for emptying the Trash to be a large transaction.
    for (int i = 0; i < 30; ++i) {
        const QMRecord record = MakeRecord(
            {{Field::Title, L"Kept " + std::to_wstring(i)}, {Field::Notes, std::wstring(50'000, L'n')}});
        const RecordId id = StoreXML(*database, {}, record, false);
        if (i < 10)
            trashed.push_back(id);
    }
    CBasePtr<IRecordList> inTrash;
    ThrowOnError(database->MoveToTrash(*ListOf(trashed), nullptr, inTrash));
    // Taken from the list after the move to the Trash, so it is one of the twenty that remain.
    const RecordId edited = allOf(*database)->GetRecordID(0);
    const CPath ris = folder.write("refs.ris", risOf("Imported", 40).toStdString());
    auto& editors = *window->providers().find<IReferenceEditors>();

    // Taken before any filling; each case makes room again before it is compared with this.
    const Look before = look();
    const struct {
        const char* name;
        std::function<std::vector<std::wstring>()> work;
    } cases[] = {
        {"save an edit",
         [&] {
             editors.editReferences(*ListOf({edited}));
             IReferenceEditor& editor = *editors.getOpenRefWinCon(edited);
             // The address alone has 300,000 characters, far more than the little room that is
             // left.
             EXPECT_TRUE(editor.doAttachUrl(L"https://example.org/" + std::wstring(300'000, L'u'), false));
             // No prompt, so the failure is told only by the result and the alert.
             EXPECT_FALSE(editor.saveIfChanged(SavePrompt::None));
             // The editor has to stay open after a failed save, or the user's edit would be lost
             // with it.
             EXPECT_EQ(editors.getOpenRefWinCon(edited), &editor);
             auto messages = alerts.takeTexts();
             // The edit is still unsaved, so it is dropped here; otherwise the open editor would
             // carry it into the next cases.
             editors.discardEditsOf(*ListOf({edited}));
             return messages;
         }},
        {"empty the Trash",
         [&] {
             alerts.answer(L"Yes");
             window->messages().Send(EmptyTrash{});
             const auto texts = alerts.takeTexts();
             return std::vector(texts.begin() + 1, texts.end()); // After the question.
         }},
        {"import", [&] { return import(ris, "RIS"), alerts.takeTexts(); }},
    };
    // What fails leaves its part in the log's file, where the next piece of work may have room: each of these
    // needs more than those before it.
    for (const auto& [name, work] : cases) {
        SCOPED_TRACE(name);
        // Leaves a little room, 64 << 10 or 65,536, so that the work can begin and then fails on
        // the way.
        disk.fill(64 << 10);
        const std::vector<std::wstring> messages = work();
        // Room is made before the checks, so that every case starts from the same state and look()
        // doesn't read the library on a full disk.
        disk.makeRoom();
        for (const std::wstring& message : messages)
            std::printf("%s: %s\n", name, Common::ToUTF8(message).c_str());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages.back(), testing::HasSubstr(L"disk is full"));
        EXPECT_EQ(look(), before);
    }

    // The test's own reference goes first, so that it doesn't keep the database in use while the
    // document closes.
    database = nullptr;
    ASSERT_TRUE(documents().closeDocument(*window));
    window = documents().openLibrary(library);
    ASSERT_NE(window, nullptr);
    database = window->getDatabase();
    // The library has been opened anew, so this compares what is in the file and not what the
    // earlier window still held in memory.
    EXPECT_EQ(look(), before);
}

// The disk fills while the archive is being written, so that minizip meets a write that fails part way.
TEST_F(FullDiskTest, ACompressionThatFillsTheDiskSaysSo)
{
    if (!disk.isMounted())
        GTEST_SKIP() << "A limit on the size of files is no full disk.";
    launch();
    database = documents().newDocument(library)->getDatabase();
    const RecordId scanned = StoreXML(*database, {}, MakeRecord({{Field::Title, L"Scanned"}}), false);
    // Random bytes don't compress: the archive needs as much room again as the library has taken.
    QByteArray noise(14 << 20, '\0');
    // The fixed seed gives the same bytes on every run. The 14 MiB divide evenly into 3,670,016
    // words of four bytes, so the whole buffer is filled.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // The PDF header is put in front after the random fill, which would otherwise overwrite it.
    ASSERT_EQ(attach(scanned, folder.write("scan.pdf", noise.prepend("%PDF-1.4\n").toStdString())), L"");

    // There is no fill() before this: the library with its attachment and the archive together are
    // what exhausts the disk.
    EXPECT_FALSE(CreateCompressedLibrary(*database, {}, disk.path() / "Library.qmkx"));
    const std::vector<std::wstring> messages = alerts.takeTexts();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages.back(), testing::HasSubstr(L"because the disk is full"));
    // The part of the archive already written must be gone, or it could be taken for a complete
    // library.
    EXPECT_FALSE((disk.path() / "Library.qmkx").exists());
}

// The folder of styles is moved to the small disk, so that the copy is staged and saved where
// there is no room.
TEST_F(FullDiskTest, TheStyleEditorSaysWhyACopyCannotBeSaved)
{
    const CPath styles = disk.path() / "Styles";
    ASSERT_TRUE(CDir::create(styles));
    // Set before launch, so the application starts with this folder. It is a global setting, which
    // is why it is reset at the end.
    Common::Preferences::strStylesFolder = styles.wide();
    launch();
    EditorsOf(ContentKind::Style)->edit(ContentKind::Style, "APA 6th");
    const QWidgetList windows = QApplication::topLevelWidgets();
    // windowTitle() gives the title with its [*] placeholder, which Qt replaces only when it shows
    // the title.
    const auto found = std::ranges::find(windows, QString("APA 6th[*]"), &QWidget::windowTitle);
    ASSERT_NE(found, windows.end());
    QWidget* editor = *found;
    disk.fill();
    // Waits for the sheet that asks for a name, which the command below opens.
    OnNextDialog([](QDialog& sheet) {
        sheet.findChild<QLineEdit*>("name")->setText("Copy");
        sheet.accept();
    });
    // True only says that the command ran; that the save failed is told by the alert and by the
    // missing file.
    EXPECT_TRUE(run("file.saveAs", editor));
    const std::vector<std::wstring> messages = alerts.takeTexts();
    ASSERT_EQ(messages.size(), 1u);
    if (disk.isMounted())
        EXPECT_THAT(messages.back(), testing::HasSubstr(L"The disk is full."));
    EXPECT_FALSE((styles / "Copy.qms").exists());
    editor->close();
    // Later tests in this process must not look for styles on a disk that no longer exists.
    Common::Preferences::strStylesFolder.reset();
}

// Goes through a whole failure and recovery: a save that fails must leave the page marked as
// edited, so that saving again, with no new click, writes the change.
TEST_F(FullDiskTest, PreferencesThatCanNotBeWrittenAreToldAndSavedAgainOnceThereIsRoom)
{
    using Common::Preferences::bBoldUnreadReferences;
    launch();
    // The folder of the settings moves to the disk that fills.
    const QString settings = QFileInfo(PreferenceDomain::application().file()).path();
    const CPath moved = disk.path() / "settings";
    // Copied first, then moved aside and replaced by a link of the same name, so the application
    // keeps its path while its writes land on the small disk.
    ASSERT_TRUE(CDir::copy(CPath(settings), moved));
    ASSERT_TRUE(QDir().rename(settings, settings + ".away"));
    ASSERT_TRUE(QFile::link(moved.qstring(), settings));
    const auto restore = qScopeGuard([&] {
        // Removes the link and not the folder it points to. It has to go first, as the real folder
        // can't get its name back while the link holds it.
        QFile::remove(settings);
        QDir().rename(settings + ".away", settings);
    });
    disk.fill();

    PreferencesController& window =
        Providers::application().find<PreferencesFeature>()->showPreferences(PreferencePanel::ReadStatus);
    // The click turns the value over, so the test works whichever way the setting stood.
    const bool before = bBoldUnreadReferences;
    dynamic_cast<SwitchesPage&>(*window.page(PreferencePanel::ReadStatus))
        .checkBoxOf(bBoldUnreadReferences)
        ->click();
    window.doSavePreferences();
    const std::vector<std::wstring> messages = alerts.takeTexts();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages.back(), testing::HasSubstr(L"Your preferences could not be saved"));
    if (disk.isMounted())
        EXPECT_THAT(messages.back(), testing::HasSubstr(L"the disk that holds them is full"));
    // Still edited, which is what makes the second save below write it.
    EXPECT_TRUE(window.isEdited(PreferencePanel::ReadStatus));

    disk.makeRoom();
    window.doSavePreferences();
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_FALSE(window.isEdited(PreferencePanel::ReadStatus));
    // A new PreferenceDomain reads the file itself, not the values in memory. The old value is the
    // default, so a key missing from the file would fail the check too.
    EXPECT_EQ(
        PreferenceDomain(PreferenceDomain::application().file()).boolean(bBoldUnreadReferences.key(), before),
        !before);
    window.close();
}

// The reason is the failed write's own, whatever fails after it: here the removal of its staged file, which
// another program took away, leaves errno saying that the file is missing.
TEST(FullDiskFiles, AFailedWriteKeepsItsReasonWhateverFailsAfterIt)
{
    FullDisk disk;
    disk.fill();
    Status why = Status::Ok;
    {
        CFileReplacement file(disk.path() / "Copy.qms");
        // 65,536 bytes, which is more than the full disk or the limit can take.
        EXPECT_FALSE(file.write(std::string(1 << 16, 's')));
        // Takes away the staged file, so that the clean-up after the failed write fails in turn,
        // with another error.
        ASSERT_TRUE(CFileUtils::remove(file.path()));
        EXPECT_FALSE(file.commit());
        why = file.status();
    }
    // Checked after the block, when the replacement has been destroyed as well. It proves that the
    // later failure did happen, without which the next check would show nothing.
    EXPECT_EQ(errno, ENOENT);
    // With only a limit on file sizes, the same write is reported as a lack of permission.
    EXPECT_EQ(why, disk.isMounted() ? Status::DiskFull : Status::WritePermission);
}

// The document is saved over itself, the case where a failure part way could cost the user the
// only copy.
TEST_F(FullDiskTest, TheHostSaysSoAndLeavesTheDocument)
{
    const CPath document = disk.path() / "Paper.docx";
    {
        WordFixture word;
        // Saved before the disk is filled, so there is a whole document to lose.
        word.save(word.add(std::wstring(200'000, L'w')), document);
    }
    const std::string saved = ContentsOf(document);
    disk.fill();
    QProcess host;
    host.start(Platform::Folders::programs() + "/qmwrite",
               {document.qstring(), "--save-as", document.qstring()});
    ASSERT_TRUE(host.waitForFinished());
    EXPECT_NE(host.exitCode(), 0);
    const QByteArray message = host.readAllStandardError();
    std::printf("host: %s\n", message.constData());
    EXPECT_FALSE(message.isEmpty());
    // Compared inside EXPECT_TRUE so that a failure doesn't print two whole documents.
    EXPECT_TRUE(ContentsOf(document) == saved);
    QStringList left =
        QDir(disk.path().qstring()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(".filler");
    // Nothing but the document may remain, so a staged or temporary file left by the host fails
    // this.
    EXPECT_THAT(left, testing::ElementsAre("Paper.docx"));
}

// Here the application is a separate process, reached through qmscript. The library is made and
// closed before it starts, and opened again here only after it has ended, so that one process at a
// time uses it.
TEST(FullDiskPrograms, TheApplicationAnswersAScriptWithTheReasonAndKeepsTheLibrary)
{
    FullDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "The application is another process, which a limit on this one doesn't reach.";
    const CPath library = disk.path() / "Library.qmk";
    {
        BindTestEngine();
        CBasePtr<IDatabase> made;
        ThrowOnError(GetDatabaseService()->CreateDatabase(library.utf8(), made));
        StoreXML(*made, {}, MakeRecord({{Field::Title, L"Kept"}}), false);
        ThrowOnError(made->Close());
    }
    // Gives the exit code with both output streams joined, so an error can be looked for wherever
    // the script prints it.
    const auto qmscript = [](const QStringList& arguments, const QByteArray& input = {}) {
        QProcess script;
        script.start(Platform::Folders::programs() + "/qmscript", arguments);
        script.write(input);
        script.closeWriteChannel();
        script.waitForFinished();
        return std::pair(script.exitCode(), script.readAllStandardOutput() + script.readAllStandardError());
    };
    QProcess application;
    application.setStandardOutputFile(QProcess::nullDevice());
    application.start(Platform::Folders::programs() + "/quillmark", {"--background", library.qstring()});
    // Asks again until the answer names the library: by then the application both listens and has
    // it open, and the import below can address it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qmscript({"documents"}).second.contains("Library.qmk"); }, 30'000));

    disk.fill();
    // The records travel through standard input, so the import needs no file on the full disk.
    const auto [status, answer] =
        qmscript({"import", "-", "--document", "Library.qmk"}, risOf("Imported", 20));
    EXPECT_EQ(status, 1);
    EXPECT_THAT(answer.toStdString(), testing::HasSubstr("The disk is full."));
    qmscript({"quit"});
    // If the application doesn't quit in time it is killed, and the second wait lets that take
    // effect before the library is opened here.
    if (!application.waitForFinished())
        application.kill();
    application.waitForFinished();

    disk.makeRoom();
    CBasePtr<IDatabase> opened;
    ASSERT_EQ(GetDatabaseService()->OpenDatabase(library.utf8(), {}, nullptr, opened), Status::Ok);
    // Just the first record: none of the 20 imported ones may have stayed from the import that
    // failed.
    EXPECT_THAT(TextsOf(*allOf(*opened), Field::Title), testing::ElementsAre("Kept"));
    ThrowOnError(opened->Close());
}
