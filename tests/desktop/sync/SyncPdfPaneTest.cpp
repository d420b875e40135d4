/*
 * Changes a PDF in one library, syncs it to another whose window is showing that PDF, and checks
 * what the pane then shows and what the file holds. openAtPage() comes first in each test: it
 * makes the library, syncs it to the loopback server and lets the second library fetch the same
 * reference and file. A test then renames, replaces or removes the file in the second library and
 * sends that with SyncElsewhere(), and sync() brings it to the window. Two tests also leave
 * unsaved notes in the pane, so that they meet the incoming change. Those end with a second round
 * in the other direction, which shows that the saved result reaches the other library.
 */
#include "desktop/pdf/annotations/AnnotationFile.h"
#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/pane/PdfPaneView.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IPdfCollection.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/SyncElsewhere.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"

#include <QTest>

#include <gmock/gmock.h>

using Quillmark::IDatabaseSync;

namespace {

CBasePtr<Quillmark::IPdfCollection> FilesOf(OVServices::IDatabase& database)
{
    CBasePtr<Quillmark::IPdfCollection> files;
    EXPECT_EQ(GetDatabaseExtension()->GetPdfCollection(database, files), Status::Ok);
    return files;
}

// With a record number, looks up the item of that record. With the default of 0, takes a synced
// item of the kind instead.
std::string GuidOf(TestLibrary& library, IDatabaseSync::SyncItemType kind, int record = 0)
{
    CBasePtr<IDatabaseSync> sync;
    EXPECT_EQ(GetSyncService()->GetDatabaseSync(*library, sync), Status::Ok);
    CBasePtr<IDatabaseSync::ISyncItem> item;
    if (record) {
        EXPECT_EQ(sync->GetItemByID(kind, record, "", item), Status::Ok);
        return item->GetSyncInfo().guid;
    }
    // The cursor is read without being moved on, so this is its first item. That is the right one
    // because the library has a single PDF.
    CBasePtr<IDatabaseSync::ISyncItemCursor> items;
    EXPECT_EQ(sync->GetItems(IDatabaseSync::kSynced, kind, items), Status::Ok);
    return items->GetItem()->GetSyncInfo().guid;
}

// A library window that shows the PDF of its one reference, synced, and another library that syncs with
// the same account, as another computer does.
class SyncPdfPaneTest : public ApplicationTest {
protected:
    SyncPdfPaneTest()
    {
        EXPECT_TRUE(Quillmark::SyncHelper::StoreAccount(L"reader@example.invalid", L"correct horse"));
    }
    ~SyncPdfPaneTest() override { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }

    // Pages count from 0, so page 2 is the one with the text "3". The members library and m_id are
    // set here, and the other helpers rely on them.
    void openAtPage(int page, const TestPdf& pdf = {.pages = {"1", "2", "3", "4"}})
    {
        TestLibrary& made = m_made.emplace("Thesis");
        const RecordId id = made.add({{Field::Title, L"Wings"}});
        made.attach(id, made.folder().write("wings.pdf", pdf.bytes()));
        made.close();
        launch({made.path()});
        library = documents().frontDocument();
        alerts.answer(L"No"); // No backup.
        sync();
        // Drops the text of the backup question, so that a test that checks the alerts finds only
        // its own.
        alerts.takeTexts();
        // From here on the second library has the reference, the file and the GUIDs that
        // renameElsewhere() looks up.
        SyncElsewhere(elsewhere);
        library->selectRecords(*ListOf({{library->getUserDatabase()->GetKey(), id.number}}));
        library->revealPane(Pane::Pdf);
        settle();
        // A failed assertion returns from this helper alone, not from the test that called it.
        ASSERT_NE(view().document(), nullptr);
        view().goToPage(page);
        m_id = id;
    }

    // Selecting nothing makes the pane let go of the PDF, and selecting the record again opens it
    // anew from its file.
    void showRecord(bool shown)
    {
        std::vector<RecordId> selected;
        if (shown)
            selected.push_back({library->getUserDatabase()->GetKey(), m_id.number});
        library->selectRecords(*ListOf(selected));
        settle();
    }

    // The notes of the PDF shown, once they are read.
    NoteDocument& notes()
    {
        // The notes are read after the PDF is shown, hence the wait. The result belongs to the
        // layer, and the tests ask for it again after a reload instead of keeping the reference.
        auto& layer = *library->window()->findChild<NoteLayer*>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return layer.notes() != nullptr; }));
        return *layer.notes();
    }

    // As when another computer renamed the other library's PDF.
    void renameElsewhere(const wchar_t* name)
    {
        // The rename goes to the server as a request of its own: the same file and the same GUID
        // under a new name. The local file in the second library isn't renamed by hand.
        const auto [id, file] = elsewhereFile();
        const QMWebSync::Bag bag = Transfer::ITransferDetailsImp::CreateInstance();
        bag->SetInfo(Transfer::akServer, server.clientAddress().c_str());
        bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.clientAddress().c_str());
        bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
        bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
        // The GUID of the existing file makes this an update of it, and the reference's GUID below
        // ties it to the same reference.
        bag->SetInfo(Transfer::akGUID, GuidOf(elsewhere, IDatabaseSync::kFile).c_str());
        bag->SetInfo(Transfer::kFileName, name);
        bag->SetInfo(Transfer::akReferenceGUID,
                     GuidOf(elsewhere, IDatabaseSync::kReference, id.number).c_str());
        bag->SetInfo(Transfer::kFileData, file.wide().c_str());
        CSyncSoapServer service;
        // Authentication comes first, with the same service and bag that the update then uses.
        QMWebSync::Authenticate(service, bag);
        QMWebSync::UpdateFileResource(service, bag);
        // The title changes too, so that the second library has a changed reference to send.
        elsewhere.change(id, {{Field::Title, L"Wings, revised"}});
        SyncElsewhere(elsewhere);
    }

    void sync()
    {
        auto& controller = *library->findChild<CSyncController*>();
        ASSERT_TRUE(run("tools.sync", library->window()));
        // The command returns while the sync may still be running, so this waits up to 120 seconds
        // for the controller to finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isSyncing(); }, 120000));
        settle();
    }

    // The other library's reference and the path of its PDF.
    std::pair<RecordId, CPath> elsewhereFile()
    {
        // The first record and its first link are enough, as the library has one reference with
        // one PDF. Once the link is removed, at(0) throws.
        CBasePtr<OVServices::IRecordList> all;
        EXPECT_EQ(elsewhere->GetAllRecords(all), Status::Ok);
        const RecordId id = all->GetRecordIDs().front();
        return {id, CPath(FilesOf(*elsewhere)->GetLinks(TextOf(id, Field::FileAttachments)).at(0).path)};
    }

    PdfView& view() const { return library->window()->findChild<PdfPaneView*>()->pdfView(); }

    // Optional because openAtPage() makes it. It is a member so that it outlasts that call, as the
    // window works on its files.
    std::optional<TestLibrary> m_made;
    RecordId m_id;
    LoopbackSyncServer server;
    TestLibrary elsewhere{"Elsewhere"};
    ILibraryWindow* library = nullptr;
};

} // namespace

TEST_F(SyncPdfPaneTest, APdfThatTheSyncRenamesStaysShownAtItsPage)
{
    openAtPage(2);
    renameElsewhere(L"Wings, revised.pdf");

    sync();
    ASSERT_NE(view().document(), nullptr);
    // The pane has to follow the file: the new name, a file that exists under it, and the page as
    // it was.
    EXPECT_EQ(CPath(view().document()->path()).copy_unicode_item(CPath::item_name), L"Wings, revised.pdf");
    EXPECT_TRUE(CPath(view().document()->path()).exists());
    EXPECT_EQ(view().currentPage(), 2);
}

TEST_F(SyncPdfPaneTest, APdfThatTheSyncReplacesIsReadAgainAtItsPage)
{
    openAtPage(2);
    const QString shown = view().document()->path();
    const auto [id, file] = elsewhereFile();
    // Another computer's longer version of it.
    ASSERT_TRUE(CFileUtils::write(file, TestPdf{.pages = {"1", "2", "3", "4", "5", "6"}}.bytes()));
    // The bytes were overwritten in place, under the same path and link, so the collection is told
    // of the change for the sync to send the file.
    ASSERT_EQ(FilesOf(*elsewhere)->FileChanged(id.number, TextOf(id, Field::FileAttachments)), Status::Ok);
    SyncElsewhere(elsewhere);

    sync();
    ASSERT_NE(view().document(), nullptr);
    // The path is the same, so only the page count, 6 where there were 4, tells that the file was
    // read again.
    EXPECT_EQ(view().document()->path(), shown);
    EXPECT_EQ(view().pageCount(), 6);
    EXPECT_EQ(view().currentPage(), 2);
}

// Taken off its reference on another computer, the PDF leaves the pane and the library's data folder.
TEST_F(SyncPdfPaneTest, APdfThatTheSyncRemovesLeavesThePane)
{
    openAtPage(2);
    const CPath shown(view().document()->path());
    const auto [id, file] = elsewhereFile();
    // The old field text is kept, since UpdateFiles() below takes both the old and the new one.
    const std::string before = TextOf(id, Field::FileAttachments);
    // DeleteLink() changes the text held in the edit, not the record. The record is given that
    // text next, and only then are the files brought in line with it.
    Quillmark::IPdfCollection::Edit edit{before};
    ASSERT_EQ(FilesOf(*elsewhere)->DeleteLink(0, edit), Status::Ok);
    elsewhere.change(id, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
    ASSERT_EQ(FilesOf(*elsewhere)->UpdateFiles(before, edit.fieldText), Status::Ok);
    SyncElsewhere(elsewhere);

    sync();
    EXPECT_EQ(view().document(), nullptr);
    EXPECT_FALSE(shown.exists());
    // Selecting the record anew shows that it no longer leads to the PDF, not just that the pane
    // was emptied once.
    showRecord(false);
    showRecord(true);
    EXPECT_EQ(view().document(), nullptr);
}

// What is on each page of a file: the texts of its sticky notes, "square" for a square.
std::vector<std::vector<std::string>> NotesIn(const QString& path)
{
    // One list for each page, empty ones included, so the size of the result is also the page
    // count of the file.
    std::vector<std::vector<std::string>> pages;
    for (const auto& page : AnnotationFile::read(path).notes) {
        auto& shown = pages.emplace_back();
        for (const AnnotationFile::ReadNote& read : page)
            shown.push_back(read.note->kind() == NoteKind::Square ? "square"
                                                                  : read.note->data().contents.toStdString());
    }
    return pages;
}

TEST_F(SyncPdfPaneTest, UnsavedNotesOnAPdfThatTheSyncRenamesAreSavedUnderItsNewName)
{
    openAtPage(2);
    const QString before = view().document()->path();
    // Added to page 2 and not saved, so the rename arrives while the notes are dirty.
    notes().addNote(PdfNote::create(NoteKind::Square, {100, 300, 200, 100}), 2, "Add Note");
    renameElsewhere(L"Wings, revised.pdf");

    // Prepared before the sync, because the question comes up during it.
    alerts.answer(L"Save");
    sync();
    EXPECT_THAT(
        alerts.takeTexts(),
        testing::ElementsAre(L"Save changes to the PDF?\r\rIf you don't save, your changes will be lost."));
    ASSERT_NE(view().document(), nullptr);
    const QString after = view().document()->path();
    EXPECT_EQ(CPath(after).copy_unicode_item(CPath::item_name), L"Wings, revised.pdf");
    EXPECT_FALSE(CPath(before).exists()) << "No file that no link names.";
    // The square is in the third list, which is page 2, where it was added.
    EXPECT_THAT(NotesIn(after), testing::ElementsAre(testing::IsEmpty(), testing::IsEmpty(),
                                                     testing::ElementsAre("square"), testing::IsEmpty()));
    EXPECT_FALSE(notes().isDirty());
    EXPECT_EQ(view().currentPage(), 2);

    // Sent as a changed file.
    sync();
    // The sync above sends the saved file, and this fetches it. In the reverse order the second
    // library would still have the file without the square.
    SyncElsewhere(elsewhere);
    EXPECT_EQ(NotesIn(QString::fromStdString(elsewhereFile().second.utf8())), NotesIn(after));
}

TEST_F(SyncPdfPaneTest, UnsavedNotesOnAPdfThatTheSyncReplacesGoIntoTheNewVersion)
{
    openAtPage(2, {.pages = {"1", "2", "3", "4"}, .notes = {"Read on both"}});
    const QString shown = view().document()->path();
    // Here: the note that both had is removed and another added, unsaved.
    NoteDocument& here = notes();
    // The note given to the test PDF is on page 0. It has to be read before it can be removed.
    ASSERT_EQ(here.notes(0).size(), 1u);
    here.removeNote(here.notes(0).front(), "Delete Note");
    here.addNote(PdfNote::create(NoteKind::Square, {100, 300, 200, 100}), 2, "Add Note");
    // Elsewhere: a longer version, which keeps that note and has one of its own.
    const auto [id, file] = elsewhereFile();
    ASSERT_TRUE(CFileUtils::write(
        file,
        TestPdf{.pages = {"1", "2", "3", "4", "5", "6"}, .notes = {"Read on both", "Elsewhere"}}.bytes()));
    ASSERT_EQ(FilesOf(*elsewhere)->FileChanged(id.number, TextOf(id, Field::FileAttachments)), Status::Ok);
    SyncElsewhere(elsewhere);

    sync();
    // The server's version is in the file; the notes are still shown as they are here.
    EXPECT_EQ(NotesIn(shown).size(), 6u);
    EXPECT_TRUE(notes().isDirty());
    EXPECT_EQ(view().pageCount(), 4);

    alerts.answer(L"Save");
    // Leaving the record is what brings up the question and, with "Save", writes the notes into
    // the new version.
    showRecord(false);
    EXPECT_THAT(
        alerts.takeTexts(),
        testing::ElementsAre(L"Save changes to the PDF?\r\rIf you don't save, your changes will be lost."));
    // A merge, not an overwrite by either side. On page 0, "Read on both" was removed here and
    // stays away, though the incoming file has it, and "Elsewhere" is kept. The square is on page
    // 2, and the lists are 6, as in the longer version.
    const auto merged = testing::ElementsAre(testing::ElementsAre("Elsewhere"), testing::IsEmpty(),
                                             testing::ElementsAre("square"), testing::IsEmpty(),
                                             testing::IsEmpty(), testing::IsEmpty());
    EXPECT_THAT(NotesIn(shown), merged);
    showRecord(true);
    // Opened again, the pane shows the merged file: 6 pages, with one note on page 0 and one on
    // page 2.
    EXPECT_EQ(view().pageCount(), 6);
    EXPECT_EQ(notes().notes(0).size(), 1u);
    EXPECT_EQ(notes().notes(2).size(), 1u);

    // Sent as a changed file.
    sync();
    // Fetches the merged file, so both libraries end with the same notes.
    SyncElsewhere(elsewhere);
    EXPECT_THAT(NotesIn(QString::fromStdString(elsewhereFile().second.utf8())), merged);
}
