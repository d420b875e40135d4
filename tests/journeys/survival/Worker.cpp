#include "desktop/files/CompressedLibrary.h"
#include "desktop/files/LibraryConversion.h"
#include "desktop/pdf/PdfDocumentCache.h"
#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/shell/documents/FileMoves.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/FilePanel.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "journeys/survival/SyncWithAccount.h"
#include "journeys/survival/Work.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IPdfCollection.h"
#include "services/ITermLists.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ranges>
#include <set>

using namespace OVServices;

namespace {

// The application in this process, doing one kind of work step by step and telling each step on standard
// output as it is done, until it is killed. The kill tests start it; by itself it does nothing.
class KillWorker : public ApplicationTest {
protected:
    void SetUp() override
    {
        kind = qgetenv("QM_KILL_WORK").toStdString();
        if (kind.empty())
            GTEST_SKIP() << "The kill tests start this.";
        if (kind == "sync" || kind == "replace" || kind == "syncfiles" || kind == "upload")
            LoopbackSyncServer::WriteSettings(qgetenv("QM_KILL_SYNC_SERVER").toStdString());
        if (kind == "attachrenamed")
            Common::Preferences::nPdfAutoRenameOption =
                static_cast<int>(Quillmark::RenameOptions::Scheme::Title);
        // The workers share one, as the user's programs do.
        qputenv("TMPDIR", qgetenv("QM_KILL_TEMPORARY"));
        launch({CPath(qgetenv("QM_KILL_LIBRARY").toStdString())});
        ASSERT_TRUE(documents().frontDocument());
        database = documents().frontDocument()->getDatabase();
        std::printf("ready\n");
        std::fflush(stdout);
        // Until the test has what it watches the work with in place.
        if (qEnvironmentVariableIsSet("QM_KILL_WAIT"))
            while (std::getchar() != '\n') {
            }
    }

    void attach(int step) const
    {
        const CPath file = files / ("paper-" + std::to_string(step) + ".pdf");
        ASSERT_TRUE(CFileUtils::write(file, Work::paper(step).toStdString()));
        const RecordId id = AllRecords()->GetRecordIDs()[step % Work::kAttachTargets];
        QMRecord record = RecordOf(id);
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        Quillmark::IPdfCollection::Edit edit{Common::ToUTF8(record.GetField(Field::FileAttachments).text())};
        ThrowOnError(
            collection->AddLink({file.utf8()}, true, {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
        record.SetField(Field::FileAttachments, Common::UTF8ToWide(edit.fieldText));
        StoreXML(*database, id, record, false);
        // The library has its own copy, and the test's disk room for one round's files only.
        ASSERT_TRUE(CFileUtils::remove(file));
    }

    // As the user attaches a file to the selected reference with Attach File, the library keeping a copy of
    // it under a name made after the reference's title.
    void attachRenamed(int step)
    {
        const CPath file = files / ("paper-" + std::to_string(step) + ".pdf");
        ASSERT_TRUE(CFileUtils::write(file, Work::paper(step, Work::kRenamedSize).toStdString()));
        ILibraryWindow& window = *documents().frontDocument();
        window.selectRecords(*ListOf({AllRecords()->GetRecordIDs()[step % Work::kAttachTargets]}));
        filePanels.answer(file, 0, [](const FilePanel& panel) {
            qobject_cast<QCheckBox*>(panel.accessory)->setChecked(true);
        });
        ASSERT_TRUE(run("references.attachFile", window.window()));
        ASSERT_TRUE(CFileUtils::remove(file));
    }

    // The references of the other library copied into this one with their files, as a drag between two
    // library windows copies them.
    void copyRecords()
    {
        if (!other)
            ThrowOnError(
                GetDatabaseService()->OpenDatabase(Work::otherLibrary(files).utf8(), {}, nullptr, other));
        CBasePtr<IRecordList> all, copies;
        ThrowOnError(other->GetAllRecords(all));
        ThrowOnError(database->CopyRecords(*all, nullptr, copies));
    }

    void trash(int step) const
    {
        CBasePtr<IDatabase> trash;
        ThrowOnError(database->GetSecondaryDatabase(trash));
        if (Work::isEmptying(step)) {
            CBasePtr<IRecordList> all;
            ThrowOnError(trash->GetAllRecords(all));
            ThrowOnError(trash->DeleteRecords(*all, nullptr));
            return;
        }
        CBasePtr<IRecordList> added, trashed;
        ThrowOnError(database->ImportRecords(batchXml(step), nullptr, added));
        ThrowOnError(database->MoveToTrash(*added, nullptr, trashed));
    }

    // All the library's references into the Trash, or back from it once they are there: as many as the window
    // doesn't wait for the storing of, which the next step waits for.
    void trashMany() const
    {
        CBasePtr<IDatabase> trash;
        ThrowOnError(database->GetSecondaryDatabase(trash));
        CBasePtr<IRecordList> all, moved;
        ThrowOnError(database->GetAllRecords(all));
        if (all->GetCount() > 0)
            return ThrowOnError(database->MoveToTrash(*all, nullptr, moved));
        ThrowOnError(trash->GetAllRecords(all));
        ThrowOnError(database->RestoreFromTrash(*all, nullptr, moved));
    }

    // All the library's references into its group, or out of it once they are there: as many as the window
    // doesn't wait for the storing of, which the next step waits for.
    void groupMany() const
    {
        CBasePtr<IGroups> groups;
        CBasePtr<IGroup> group;
        ThrowOnError(database->GetGroups(groups));
        ThrowOnError(groups->GetGroup(groups->GetGroupIDs(GroupType::Plain).front(), group));
        if (group->GetCount() > 0)
            return ThrowOnError(group->RemoveAll());
        ThrowOnError(group->AddRecords(*AllRecords()));
    }

    // A field set in all the library's references, each step's own value: as many as the window doesn't wait
    // for the storing of, which the next step waits for.
    void setMany(int step) const
    {
        ThrowOnError(GetDatabaseExtension()->SetField(*AllRecords(), Field::Label,
                                                      Work::batchLabel(step).toStdString(), nullptr));
    }

    // The keywords of all the library's references replaced by each step's own, which they bring to the
    // Keywords list: as many as the window doesn't wait for the storing of, which the next step waits for.
    void changeMany(int step) const
    {
        using Edit = Quillmark::IDatabaseExtension::FieldChange::Edit;
        int changed = 0;
        ThrowOnError(
            GetDatabaseExtension()->ChangeField(*AllRecords(),
                                                {Field::Keywords, Edit::Replace, 0, false, false,
                                                 ToServiceText(Work::batchLabel(step).toStdWString())},
                                                nullptr, changed));
    }

    // The keywords of all the library's references, which are one step's, found and replaced by this step's
    // with Change Text.
    void replaceMany(int step) const
    {
        const std::string keywords = TextOf(AllRecords()->GetRecordID(0), Field::Keywords);
        Quillmark::IDatabaseExtension::Replacement replacement{
            .matchCase = true,
            .find = keywords.empty() ? std::string("none") : keywords,
            .replacement = ToServiceText(Work::batchLabel(step).toStdWString())};
        std::int64_t replaced = 0;
        ThrowOnError(GetDatabaseExtension()->ReplaceFieldText(*AllRecords(), Field::Keywords, replacement,
                                                              nullptr, replaced));
    }

    // The attached PDF of every reference of the library renamed after its label, which the step first sets
    // anew in all of them, as Rename does it.
    void renameMany(int step) const
    {
        ThrowOnError(GetDatabaseExtension()->SetField(*AllRecords(), Field::Label,
                                                      Work::batchLabel(step).toStdString(), nullptr));
        Quillmark::LinkCounts counts;
        ThrowOnError(GetDatabaseExtension()->RenameAttachments(
            *AllRecords(), {Quillmark::RenameOptions::Scheme::Custom, {Field::Label}}, nullptr, counts));
        ASSERT_EQ(counts.failed, 0);
    }

    // A list made anew for the step, holding the step's term, and then the Authors list updated from all the
    // library's references: it gathers far more than it holds, and the new list follows it in the table, so
    // that it is numbered after that one, each step anew.
    void renumber(int step) const
    {
        const auto lists = GetTermLists(database.get());
        if (lists->GetListByName(Work::kLaterList))
            ThrowOnError(lists->DeleteList(Work::kLaterList));
        CBasePtr<Quillmark::ITermList> later;
        ThrowOnError(lists->CreateList(Work::kLaterList, false, later));
        int added = 0;
        const Quillmark::Term term{Work::laterTerm(step).toStdString()};
        ThrowOnError(later->AddTerms(std::span(&term, 1), added));
        const auto authors = lists->GetListByName("Authors");
        ThrowOnError(authors->AddTermsFromRecords(*AllRecords(), authors->GetLinkedFields(), nullptr, added));
    }

    void compress(int step) const
    {
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(batchXml(step), nullptr, added));
        ASSERT_TRUE(CreateCompressedLibrary(*database, {.excludeAttachments = Work::compressesACopy(step)},
                                            files / "Library.qmkx"));
    }

    // Through the Save a Copy command, in place of the copy that the step before made, as the user agrees.
    void saveACopy(int step)
    {
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(batchXml(step), nullptr, added));
        const CPath copy = files / "Copy.qmk";
        const bool asks = copy.exists() || (files / "Copy.Data").exists();
        if (asks)
            alerts.answer(copy.exists() ? L"Replace" : L"Yes");
        filePanels.answer(copy);
        ASSERT_TRUE(run("file.saveACopy", documents().frontDocument()->window()));
        std::vector<std::wstring> texts = alerts.takeTexts();
        // Where a former copy is that an earlier worker was stopped with, once its name is another's.
        std::erase_if(texts, [](const std::wstring& text) {
            if (text.find(L"could not be put back") == text.npos)
                return false;
            std::string line = Common::ToUTF8(text);
            std::ranges::replace(line, '\n', ' ');
            std::printf("told %s\n", line.c_str());
            return true;
        });
        ASSERT_EQ(texts.size(), asks ? 1u : 0u);
    }

    // An older package converted into the package that the step before made, which the user agrees to
    // replace.
    void convertPackage()
    {
        const CPath converted = files / "Converted.qmkp";
        const bool replaces = converted.exists();
        alerts.answer(L"Yes");
        if (replaces)
            alerts.answer(L"Replace");
        filePanels.answer(converted);
        ASSERT_EQ(LibraryConversion::convertOnOpening(files / "Older.qmkp"), converted);
        ASSERT_EQ(alerts.takeTexts().size(), replaces ? 2u : 1u);
    }

    // A batch more, and a sync of the library with the account, to its end.
    void sync(int step) const
    {
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(batchXml(step), nullptr, added));
        ASSERT_EQ(SyncWithAccount(*database).status, 0);
    }

    // A batch more, each reference with a file of its own, stored at once, and a sync with the account. A
    // sync that fails, as while the server is away, leaves the batch to the next one.
    void syncFiles(int step) const
    {
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        std::string xml = "<xml><records>";
        for (int item = 0; item < Work::kBatch; ++item) {
            const CPath file = files / Work::pdfName(step, item).toStdString();
            ASSERT_TRUE(CFileUtils::write(file, Work::paper(step, Work::kSyncedFileSize).toStdString()));
            Quillmark::IPdfCollection::Edit edit;
            ThrowOnError(collection->AddLink({file.utf8()}, true,
                                             {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
            AppendRecordXml(xml, MakeRecord({{Field::Title, Work::batchTitle(step, item).toStdWString()},
                                             {Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}}));
        }
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(xml + "</records></xml>", nullptr, added));
        if (SyncWithAccount(*database).status != 0)
            std::printf("unsynced %d\n", step);
    }

    // The step's changes, but for a library's first upload, and a sync with the account: references edited,
    // moved to the Trash and added, each more than a call of the sync's, scattered over the library, and some
    // deleted from the Trash for good. A sync that fails, as on an answer that the server spoiled, leaves the
    // rest to the next one.
    void upload(int step) const
    {
        if (!Work::isFirstUpload(step)) {
            const std::vector<RecordId> ids = IdsOf(*AllRecords());
            // Of those too, a few whose uploads went without their answers being stored, as a stopped or
            // spoiled sync leaves them.
            const std::vector<RecordId> unanswered = unansweredUploads(2 * Work::kUnansweredEachSync);
            const auto scattered = [&](int count, int from, std::size_t firstUnanswered) {
                std::map<int, RecordId> some;
                const std::size_t stride = std::max<std::size_t>(1, ids.size() / count);
                for (std::size_t i = 0; i < static_cast<std::size_t>(count) && i * stride < ids.size(); ++i) {
                    const RecordId& id = ids[(static_cast<std::size_t>(from) + i * stride) % ids.size()];
                    some.emplace(id.number, id);
                }
                for (const RecordId& id : unanswered | std::views::drop(firstUnanswered) |
                                              std::views::take(Work::kUnansweredEachSync))
                    some.emplace(id.number, id);
                return listOf(some);
            };
            using Edit = Quillmark::IDatabaseExtension::FieldChange::Edit;
            const CBasePtr<IRecordList> edited = scattered(Work::kEditedEachSync, step * 13, 0);
            // The edited whose changes went without their answers, or were to go in a sync that failed: the
            // server may hold what went, and the edit stands in conflict with it.
            std::set<int> went;
            for (const RecordId& id : unansweredUploads(-1, true))
                went.insert(id.number);
            std::printf("edited unanswered");
            for (const RecordId& id : IdsOf(*edited))
                if (went.contains(id.number))
                    std::printf(" %d", id.number);
            std::printf("\n");
            std::fflush(stdout);
            int changed = 0;
            ThrowOnError(GetDatabaseExtension()->ChangeField(*edited,
                                                             {Field::Title, Edit::InsertAfter, 0, true, false,
                                                              ToServiceText(L"e" + std::to_wstring(step))},
                                                             nullptr, changed));
            CBasePtr<IRecordList> moved;
            ThrowOnError(database->MoveToTrash(
                *scattered(Work::kTrashedEachSync, step * 31 + 7, Work::kUnansweredEachSync), nullptr,
                moved));
            // Those moved last, the unanswered among them, and the Trash's first, for good.
            CBasePtr<IDatabase> trash;
            ThrowOnError(database->GetSecondaryDatabase(trash));
            CBasePtr<IRecordList> trashed;
            ThrowOnError(trash->GetAllRecords(trashed));
            std::set<int> unansweredMoved;
            for (const RecordId& id : unanswered | std::views::drop(Work::kUnansweredEachSync))
                unansweredMoved.insert(id.number);
            std::map<int, RecordId> gone;
            int first = 0;
            for (const RecordId& id : IdsOf(*moved))
                if (unansweredMoved.contains(id.number) || first++ < Work::kDeletedEachSync / 2)
                    gone.emplace(id.number, id);
            for (const RecordId& id : IdsOf(*trashed) | std::views::take(Work::kDeletedEachSync / 2))
                gone.emplace(id.number, id);
            ThrowOnError(trash->DeleteRecords(*listOf(gone), nullptr));
            std::string xml = "<xml><records>";
            for (int item = 0; item < Work::kAddedEachSync; ++item)
                AppendRecordXml(xml,
                                MakeRecord({{Field::Title, Work::addedTitle(step, item).toStdWString()}}));
            CBasePtr<IRecordList> added;
            ThrowOnError(database->ImportRecords(xml + "</records></xml>", nullptr, added));
        }
        // Each call that sends the library's changes is told as it goes out, with how many of them the
        // library has stored the answers of.
        class Telling : public WaitingObserver {
        public:
            void OnSyncProgress(const char* caption, long done, long) override
            {
                if (std::string_view(caption) == "IDS_SYNC_SENDING_UPDATES") {
                    std::printf("sending, %ld answered\n", done);
                    std::fflush(stdout);
                }
            }
        };
        QElapsedTimer took;
        took.start();
        const Quillmark::SyncOutcome outcome =
            SyncWithAccount(*database, std::chrono::minutes(10), CreateInstance<Telling>());
        std::printf("synced %d: status %d, %ld sent in %lld ms\n", step, outcome.status, outcome.sent,
                    static_cast<long long>(took.elapsed()));
    }

    static CBasePtr<IRecordList> listOf(const std::map<int, RecordId>& ids)
    {
        std::vector<RecordId> list;
        for (const RecordId& id : ids | std::views::values)
            list.push_back(id);
        return ListOf(list);
    }

    // References whose uploads went without the library storing their answers, as many as asked at most (all
    // for -1); with `changesToo`, those that the server had whose changes are left to send too.
    std::vector<RecordId> unansweredUploads(int most, bool changesToo = false) const
    {
        std::vector<RecordId> ids;
        sqlite3* connection = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(database->GetPath().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(connection,
                               "SELECT record FROM sync_item WHERE kind = 1 AND (guid IS NULL"
                               " AND sent_guid IS NOT NULL OR ? AND guid IS NOT NULL AND actions != 0)"
                               " ORDER BY record LIMIT ?",
                               -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(statement, 1, changesToo);
            sqlite3_bind_int(statement, 2, most);
            while (sqlite3_step(statement) == SQLITE_ROW)
                if (RecordId id; database->GetRecordID(sqlite3_column_int(statement, 0), id) == Status::Ok)
                    ids.push_back(id);
        }
        sqlite3_finalize(statement);
        sqlite3_close(connection);
        return ids;
    }

    // The other library of the account writes the files of its one reference anew and sends them, and this
    // library's sync takes them in place of its own.
    void replace(int step)
    {
        if (!other)
            ThrowOnError(
                GetDatabaseService()->OpenDatabase(Work::otherLibrary(files).utf8(), {}, nullptr, other));
        CBasePtr<IRecordList> all;
        ThrowOnError(other->GetAllRecords(all));
        const RecordId id = all->GetRecordIDs()[0];
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*other, collection));
        const std::string field = Common::ToUTF8(RecordOf(id).GetField(Field::FileAttachments).text());
        for (const auto& link : collection->GetLinks(field)) {
            ASSERT_TRUE(CFileUtils::write(link.path, Work::paper(step, Work::kReplacedSize).toStdString()));
            ThrowOnError(collection->FileChanged(id.number, link.link));
        }
        ASSERT_EQ(SyncWithAccount(*other).status, 0);
        ASSERT_EQ(SyncWithAccount(*database).status, 0);
    }

    // Into a library of a name of its own: the archive is the step before's, renamed, and that step's library
    // goes first.
    void expand(int step)
    {
        const std::string name = "Expand-" + std::to_string(step);
        const CPath archive = files / (name + ".qmkx");
        for (const CPath& item : CDir(files)) {
            const std::string itemName = item.get_item(CPath::item_name).utf8();
            if (itemName.starts_with("Expand-") && item != archive)
                ASSERT_TRUE(itemName.ends_with(".qmkx") ? CFileUtils::rename(item, archive)
                                                        : CDir::remove(item) || CFileUtils::remove(item));
        }
        const CPath made = ExpandCompressedLibrary(archive);
        const std::vector<std::wstring> shown = alerts.takeTexts();
        ASSERT_EQ(made, files / (name + ".qmk")) << (shown.empty() ? "" : Common::ToUTF8(shown.back()));
    }

    // Through the Import command, as the user does it.
    // One note more in the PDF, which tells its step, saved as the pane saves it.
    // Through the library's open PDFs, as its panes save them.
    void annotate(int step)
    {
        auto& cache = *documents().frontDocument()->providers().find<PdfDocumentCache>();
        const QString paper = Work::notedPaper(database->GetDataFolder()).qstring();
        if (!cache.holds(paper)) {
            ASSERT_TRUE(cache.getPDFDoc(paper, &pdfOwner));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.readsNotes(paper); }, 60'000));
        }
        const std::shared_ptr<NoteDocument> notes = cache.notesFor(paper);
        ASSERT_TRUE(notes);
        auto note = PdfNote::create(NoteKind::Square, QRectF(40 + step % 50 * 10, 40, 8, 8));
        note->setString(Work::noteText(step));
        notes->addNote(note, step % notes->pageCount(), "Add Note");
        QString error;
        ASSERT_TRUE(notes->save(&error)) << error.toStdString();
    }

    void importPdfs(int step)
    {
        const CPath in = files / ("In-" + std::to_string(step));
        ASSERT_TRUE(CDir::create(in));
        for (int item = 0; item < Work::kBatch; ++item) {
            const QString name = Work::pdfName(step, item);
            ASSERT_TRUE(
                CFileUtils::write(in / name.toStdString(), TestPdf{.pages = {name.toStdString()}}.bytes()));
        }
        filePanels.answer(in, 0, [](const FilePanel& panel) {
            panel.accessory->findChild<QComboBox*>("importOptions")->setCurrentText("PDF File or Folder");
        });
        ASSERT_TRUE(run("file.import", documents().frontDocument()->window()));
    }

    static std::string batchXml(int step)
    {
        std::vector<QMRecord> records;
        for (int item = 0; item < Work::kBatch; ++item)
            records.push_back(MakeRecord({{Field::Title, Work::batchTitle(step, item).toStdWString()},
                                          {Field::Notes, std::wstring(20'000, L'n')}}));
        std::string xml = "<xml><records>";
        for (const QMRecord& record : records)
            AppendRecordXml(xml, record);
        return xml + "</records></xml>";
    }

    CBasePtr<IRecordList> AllRecords() const
    {
        CBasePtr<IRecordList> all;
        ThrowOnError(database->GetAllRecords(all));
        return all;
    }

    std::string kind;
    CBasePtr<IDatabase> database;
    CBasePtr<IDatabase> other;
    const QObject pdfOwner;
    const CPath files{qgetenv("QM_KILL_FILES").toStdString()};
};

TEST_F(KillWorker, WorksUntilKilled)
{
    for (int step = qEnvironmentVariableIntValue("QM_KILL_STEP");; ++step) {
        if (kind == "attach")
            attach(step);
        else if (kind == "attachrenamed")
            attachRenamed(step);
        else if (kind == "copyrecords")
            copyRecords();
        else if (kind == "trash")
            trash(step);
        else if (kind == "trashmany")
            trashMany();
        else if (kind == "groupmany")
            groupMany();
        else if (kind == "setmany")
            setMany(step);
        else if (kind == "changemany")
            changeMany(step);
        else if (kind == "replacemany")
            replaceMany(step);
        else if (kind == "renamemany")
            renameMany(step);
        else if (kind == "compress")
            compress(step);
        else if (kind == "renumber")
            renumber(step);
        else if (kind == "pdfs")
            importPdfs(step);
        else if (kind == "copy")
            saveACopy(step);
        else if (kind == "convertpackage")
            convertPackage();
        else if (kind == "expand")
            expand(step);
        else if (kind == "notes")
            annotate(step);
        else if (kind == "sync")
            sync(step);
        else if (kind == "replace")
            replace(step);
        else if (kind == "syncfiles")
            syncFiles(step);
        else if (kind == "upload")
            upload(step);
        else
            FAIL() << "No work called " << kind;
        const std::vector<std::wstring> shown = alerts.takeTexts();
        if (HasFatalFailure() || !shown.empty())
            FAIL() << "Step " << step << " failed: " << (shown.empty() ? "" : Common::ToUTF8(shown.front()));
        std::printf("ack %d\n", step);
        std::fflush(stdout);
    }
}

} // namespace
