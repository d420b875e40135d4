#include "engine/store/StoreTest.h"

#include "engine/store/Library.h"
#include "engine/store/sql/Connection.h"
#include "engine/store/sql/LibraryFile.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "services/IDatabaseScrap.h"
#include "services/IGroupsExtension.h"
#include "services/IIdleService.h"
#include "support/FullDisk.h"
#include "support/HeldPool.h"
#include "support/Permissions.h"
#include "support/engine/TestEngine.h"

#include <QDir>
#include <QThreadPool>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

namespace {

using LibraryFormat = IDatabaseExtension::LibraryFormat;

LibraryFormat formatOf(const CPath& path)
{
    LibraryFormat format{};
    ThrowOnError(GetDatabaseExtension()->GetLibraryFormat(path.utf8(), format));
    return format;
}

void tamperWith(const CPath& path, const char* script)
{
    Engine::Connection(path, Engine::Connection::Mode::ReadWrite).execute(script);
}

// What the application does with a compressed library.
CPath DataFolderOf(const CPath& library)
{
    return CPath(GetDatabaseService()->GetDataFolder(library.utf8()));
}

CPath expand(const CPath& dataFolder, const TemporaryFolder& into, const std::wstring& name = L"Expanded.qmk")
{
    const CPath library = into / name;
    CDir::copy(dataFolder, DataFolderOf(library));
    EXPECT_TRUE(CFileUtils::write(library, {}));
    return library;
}

// A library's name of so many bytes with its extension, its other characters "é", of two, where it is
// multibyte. SQLite's log adds four to it, and a file system takes 255.
std::wstring NameOfBytes(std::size_t bytes, bool multibyte)
{
    const std::size_t stem = bytes - 4;
    return (multibyte ? std::wstring(stem % 2, L'a') + std::wstring(stem / 2, L'\u00E9')
                      : std::wstring(stem, L'a')) +
           L".qmk";
}

// While it lasts, the files that SQLite opens count how often the thread that made it waits for the disk to
// have them.
class CountedSyncs {
public:
    CountedSyncs()
    {
        s_thread = std::this_thread::get_id();
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = {
            .iVersion = 2,
            .szOsFile = static_cast<int>(sizeof(sqlite3_file)) + s_real->szOsFile,
            .mxPathname = s_real->mxPathname,
            .zName = "counted-syncs",
            .xOpen = open,
            .xDelete = [](sqlite3_vfs*, const char* name,
                          int sync) { return s_real->xDelete(s_real, name, sync); },
            .xAccess = [](sqlite3_vfs*, const char* name, int flags,
                          int* result) { return s_real->xAccess(s_real, name, flags, result); },
            .xFullPathname = [](sqlite3_vfs*, const char* name, int size,
                                char* out) { return s_real->xFullPathname(s_real, name, size, out); },
            .xRandomness = [](sqlite3_vfs*, int size,
                              char* out) { return s_real->xRandomness(s_real, size, out); },
            .xSleep = [](sqlite3_vfs*, int microseconds) { return s_real->xSleep(s_real, microseconds); },
            .xCurrentTime = [](sqlite3_vfs*, double* now) { return s_real->xCurrentTime(s_real, now); },
            .xGetLastError = [](sqlite3_vfs*, int size,
                                char* out) { return s_real->xGetLastError(s_real, size, out); },
            .xCurrentTimeInt64 = [](sqlite3_vfs*,
                                    sqlite3_int64* now) { return s_real->xCurrentTimeInt64(s_real, now); }};
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~CountedSyncs()
    {
        sqlite3_vfs_unregister(&s_vfs);
        sqlite3_vfs_register(s_real, 1);
    }
    CountedSyncs(const CountedSyncs&) = delete;
    CountedSyncs& operator=(const CountedSyncs&) = delete;

    int count() const { return s_syncs; }

private:
    static sqlite3_file* inner(sqlite3_file* file) { return file + 1; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        static const sqlite3_io_methods kMethods = {
            .iVersion = 3,
            .xClose = [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); },
            .xRead = [](sqlite3_file* f, void* to, int size,
                        sqlite3_int64 at) { return inner(f)->pMethods->xRead(inner(f), to, size, at); },
            .xWrite = [](sqlite3_file* f, const void* from, int size,
                         sqlite3_int64 at) { return inner(f)->pMethods->xWrite(inner(f), from, size, at); },
            .xTruncate = [](sqlite3_file* f,
                            sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); },
            .xSync =
                [](sqlite3_file* f, int flags) {
                    if (std::this_thread::get_id() == s_thread)
                        ++s_syncs;
                    return inner(f)->pMethods->xSync(inner(f), flags);
                },
            .xFileSize = [](sqlite3_file* f,
                            sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); },
            .xLock = [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xLock(inner(f), lock); },
            .xUnlock = [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xUnlock(inner(f), lock); },
            .xCheckReservedLock =
                [](sqlite3_file* f, int* out) {
                    return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
                },
            .xFileControl =
                [](sqlite3_file* f, int op, void* argument) {
                    return inner(f)->pMethods->xFileControl(inner(f), op, argument);
                },
            .xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); },
            .xDeviceCharacteristics =
                [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); },
            .xShmMap =
                [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                    return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
                },
            .xShmLock = [](sqlite3_file* f, int offset, int n,
                           int flags) { return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags); },
            .xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); },
            .xShmUnmap = [](sqlite3_file* f,
                            int deleting) { return inner(f)->pMethods->xShmUnmap(inner(f), deleting); },
            .xFetch = [](sqlite3_file* f, sqlite3_int64 at, int size,
                         void** out) { return inner(f)->pMethods->xFetch(inner(f), at, size, out); },
            .xUnfetch = [](sqlite3_file* f, sqlite3_int64 at,
                           void* page) { return inner(f)->pMethods->xUnfetch(inner(f), at, page); },
        };
        const int code = s_real->xOpen(s_real, name, inner(file), flags, outFlags);
        file->pMethods = inner(file)->pMethods ? &kMethods : nullptr;
        return code;
    }

    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline std::atomic<int> s_syncs = 0;
    static inline std::thread::id s_thread;
};

} // namespace

TEST(LibraryFiles, CreatingNeverOverwritesAndAnOpenLibraryIsNotOpenedOrDeleted)
{
    TestLibrary library;
    library.folder().write("Orphan.Data/PDF/1/paper.pdf", "text");
    CBasePtr<IDatabase> created;
    for (const CPath& path :
         {library.path(), library.folder().write("Notes.qmk", "mine"), library.folder() / "Orphan.qmk"})
        EXPECT_EQ(GetDatabaseService()->CreateDatabase(path.utf8(), created), Status::AlreadyExists);
    EXPECT_EQ(ContentsOf(library.folder() / "Notes.qmk"), "mine");
    EXPECT_NE(GetDatabaseService()->CreateDatabase((library.folder() / "no/such/folder.qmk").utf8(), created),
              Status::Ok);

    // Under another name, only the lock on the file can tell.
    std::filesystem::create_hard_link(library.path().native(), (library.folder() / "Orphan.qmk").native());
    EXPECT_EQ(StatusOfOpening(library.folder() / "Orphan.qmk"), Status::SharingViolation);
    EXPECT_EQ(StatusOfOpening(library.path()), Status::SharingViolation);
    EXPECT_EQ(GetDatabaseExtension()->DeleteLibraryFiles(library.path().utf8()),
              Status::CannotReplaceOpenDatabase);
    const auto inUse = [](const CPath& path) {
        bool used = false;
        EXPECT_EQ(GetDatabaseExtension()->IsLibraryInUse(path.utf8(), used), Status::Ok);
        return used;
    };
    EXPECT_TRUE(inUse(library.path()) && inUse(library.folder() / "Orphan.qmk"));

    const CPath dataFolder = library->GetDataFolder();
    library.close();
    EXPECT_FALSE(inUse(library.path()) || inUse(library.folder() / "Orphan.qmk"));
    ASSERT_OK(GetDatabaseExtension()->DeleteLibraryFiles(library.path().utf8()));
    EXPECT_FALSE(library.path().exists() || dataFolder.exists());
}

TEST(LibraryFiles, NothingWrittenInPlaceOfAFileReplacesALibraryThatIsOpenOrItsLogsOrDataFolder)
{
    TestLibrary library("Thèse 論文"); // Named in no Latin script alone.
    library.add({{Field::Title, L"Kept"}});
    const TemporaryFolder& folder = library.folder();
    namespace fs = std::filesystem;
    fs::create_symlink(library.path().native(), (folder / "Link.rtf").native());
    fs::create_hard_link(library.path().native(), (folder / "Second.rtf").native());
    fs::create_directory_symlink(folder.path().native(), (folder / "Alias").native());
    fs::create_directory((folder / "Sub").native());
    const std::wstring isOpen = L"“Thèse 論文.qmk” is a library that is open, so it can't be replaced.";
    const struct {
        CPath target;
        std::wstring told;
    } cases[] = {
        {library.path(), isOpen},
        {folder / "Sub/../Thèse 論文.qmk", isOpen},
        {folder / "Link.rtf", isOpen},
        {folder / "Second.rtf", isOpen},
        {folder / "Thèse 論文.qmk-wal",
         L"“Thèse 論文.qmk-wal” belongs to “Thèse 論文.qmk”, a library that is open"},
        {folder / "Alias/Thèse 論文.qmk-shm", L"“Thèse 論文.qmk-shm” belongs to “Thèse 論文.qmk”"},
        {folder / "Alias/Thèse 論文.qmk-journal", L"“Thèse 論文.qmk-journal” belongs to “Thèse 論文.qmk”"},
        {library->GetDataFolder(), L"“Thèse 論文.Data” belongs to “Thèse 論文.qmk”"},
    };
    for (const auto& c : cases) {
        const CFileReplacement file(c.target);
        EXPECT_EQ(file.status(), Status::CannotReplaceOpenDatabase) << c.target.utf8();
        EXPECT_THAT(file.refusal(), testing::StartsWith(c.told)) << c.target.utf8();
        EXPECT_FALSE(CFileUtils::write(c.target, "replaced"));
    }
    EXPECT_FALSE(CPath(folder / "Thèse 論文.qmk-journal").exists());
    EXPECT_THAT(TextsOf(*AllOf(*library), Field::Title), ElementsAre("Kept"));

    // What the user asks for, once the library is closed, and for a library of the same name elsewhere.
    EXPECT_TRUE(CFileUtils::write(folder / "Sub/Thèse 論文.qmk", "replaced"));
    library.close();
    EXPECT_TRUE(CFileUtils::write(folder / "Link.rtf", "replaced"));
    EXPECT_EQ(ContentsOf(library.path()), "replaced");
}

TEST(LibraryFiles, TheFileAloneHasEverythingOnceTheEngineHasBeenIdle)
{
    TestLibrary library("What? 100% #1");
    const std::string group =
        NewGroup(*library, "Kept", GroupType::Plain, IdsOf(*AddNumbered(library, 2)))->GetID();
    FinishEngineIdleWork();
    const CPath copy = library.folder().write("Copy.qmk", ContentsOf(library.path()));

    EXPECT_EQ(StatusOfOpening(copy), Status::DataFolderMissing);
    const auto opened = Open(copy, {.rebuildDataFolder = true});
    EXPECT_EQ(GroupOf(*opened, group)->GetCount(), 2);
    EXPECT_EQ(opened->GetLibraryID(), library->GetLibraryID());
    EXPECT_NE(opened->GetKey(), library->GetKey());
}

// A connection that writes gathers the log's writes. What a change larger than its cache puts in the log is
// read back whole: by the connection itself, as it takes again the pages that its cache let go and writes
// them again over their frames, by another connection once it commits, which waits for no disk here, and from
// the files as a kill would leave them then.
TEST(LibraryFiles, WhatALargeChangePutsInTheLogIsReadBackAsWrittenEvenUnsynced)
{
    const TemporaryFolder folder;
    const CPath path = folder / L"Log.sqlite";
    Engine::Connection writer(path, Engine::Connection::Mode::Create);
    writer.execute("PRAGMA page_size = 8192; PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;"
                   "PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = 10;"
                   "CREATE TABLE t (n INTEGER PRIMARY KEY, body BLOB NOT NULL)");
    writer.execute("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2000)"
                   "INSERT INTO t SELECT n, zeroblob(2000) FROM c");
    Engine::Connection reader(path, Engine::Connection::Mode::ReadOnly);
    constexpr Engine::Sql kWhole =
        "SELECT count(*) FROM t WHERE body = CAST(printf('%d-%d', n, ?) AS BLOB) || zeroblob(2000 + n % 97)";
    for (int passes = 1; passes <= 3; ++passes) {
        SCOPED_TRACE(testing::Message() << passes << " passes");
        writer.run("BEGIN");
        // A pass after the first takes each page again from the log, and writes it over its frame.
        for (int pass = 1; pass <= passes; ++pass)
            writer.run("UPDATE t SET body = CAST(printf('%d-%d', n, ?) AS BLOB) || zeroblob(2000 + n % 97)",
                       passes * 10 + pass);
        const int last = passes * 11;
        EXPECT_EQ(writer.integer(kWhole, last), 2000);
        writer.run("COMMIT");
        EXPECT_EQ(reader.integer(kWhole, last), 2000);
        EXPECT_EQ(reader.text("PRAGMA integrity_check"), "ok");
        const TemporaryFolder killed;
        for (const wchar_t* suffix : {L"", L"-wal"})
            killed.write(std::wstring(L"Log.sqlite") + suffix, ContentsOf(path.wide() + suffix));
        EXPECT_EQ(Engine::Connection(killed / L"Log.sqlite", Engine::Connection::Mode::ReadWrite)
                      .integer(kWhole, last),
                  2000);
    }
}

// The library's checkpoint holds the file as it starts the log again, until the disk has the log's new
// header, which on a busy disk takes seconds: longer than a lock that another program holds is waited for.
TEST(LibraryFiles, AnImportWaitsForTheLibrarysOwnCheckpointThatHoldsTheFileForSeconds)
{
    TestLibrary library;
    AddNumbered(library, 2);
    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    const auto idle = GetIdleService();
    while (idle->OnIdle())
        continue;
    ASSERT_TRUE(Engine::Library::Of(*library).isCheckpointing());
    // Its write, held for longer than other holders are waited for.
    std::promise<void> held;
    std::thread checkpoint([&, path = library.path()] {
        Engine::Connection sql(path, Engine::Connection::Mode::ReadWrite);
        sql.execute("BEGIN IMMEDIATE");
        held.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        sql.execute("COMMIT");
    });
    held.get_future().wait();
    EXPECT_NO_THROW(AddNumbered(library, 3));
    checkpoint.join();
    pool.reset();
    FinishEngineIdleWork();
    EXPECT_EQ(library->GetRecordCount(), 5);
}

// A window's close waits for no checkpoint: the library's file closes on a thread of its own once the one
// under way has ended. Until then what a kill would leave holds every change, the log beside the file; once
// it has, the file alone does.
TEST(LibraryFiles, ALibraryClosedAsideIsWholeInItsFileAloneOnceTheCheckpointUnderWayHasEnded)
{
    TestLibrary library;
    AddNumbered(library, 2);
    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    const auto idle = GetIdleService();
    while (idle->OnIdle())
        continue;
    ASSERT_TRUE(Engine::Library::Of(*library).isCheckpointing());
    AddNumbered(library, 3);
    const CPath log = Engine::LibraryFile::LogOf(library.path());
    ASSERT_OK(library->CloseAside());

    const TemporaryFolder killed;
    for (const wchar_t* suffix : {L"", L"-wal"})
        killed.write(std::wstring(L"Killed.qmk") + suffix, ContentsOf(library.path().wide() + suffix));
    EXPECT_TRUE(log.exists());
    std::future<void> closed = std::async(std::launch::async, [] { GetDatabaseService()->AwaitClosing(); });
    EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    pool.reset();
    closed.get();
    EXPECT_FALSE(log.exists());
    EXPECT_EQ(Engine::Connection(library.path(), Engine::Connection::Mode::Immutable)
                  .integer("SELECT count(*) FROM record"),
              5);
    EXPECT_EQ(Open(library.path())->GetRecordCount(), 5);
    EXPECT_EQ(Open(killed / L"Killed.qmk", {.rebuildDataFolder = true})->GetRecordCount(), 5);
}

// A close whose last commit leaves the log past the size that has it put into the file at once, as at a
// million references, leaves that to the file's own close, within its lock. A checkpoint on the pool would
// outlive the library and hold the file as its connection closed last, seconds on a busy disk, while the next
// opening gave up after 2 s.
TEST(LibraryFiles, AClosedLibraryLeavesNoCheckpointAtWorkOnItsFile)
{
    TestLibrary library;
    const CBasePtr<Engine::Library> store = &Engine::Library::Of(*library);
    store->holdCheckpoints(true);
    {
        Engine::Connection other(library.path(), Engine::Connection::Mode::ReadWrite);
        other.execute("PRAGMA wal_autocheckpoint = 0; CREATE TABLE filler (bytes BLOB);"
                      "INSERT INTO filler VALUES (zeroblob(70 << 20))");
    }
    AddNumbered(library, 1); // Its commit counts what the log holds.
    store->holdCheckpoints(false);
    HeldPool pool(*QThreadPool::globalInstance());
    library.close();
    EXPECT_FALSE(store->isCheckpointing());
    EXPECT_FALSE(Engine::LibraryFile::LogOf(library.path()).exists());
    pool.release();
    library.reopen();
    EXPECT_EQ(library->GetRecordCount(), 1);
}

TEST(LibraryFiles, AWindowsLayoutIsStoredWithoutWaitingForTheDiskAndIsInTheFileOnceTheLibraryCloses)
{
    const CountedSyncs syncs;
    TestLibrary library;
    Engine::Library& store = Engine::Library::Of(*library);
    // The first write into a new log waits for the disk to have the log's header, whatever it is: the pool
    // writes it at the first idle time after the library opens, so that the first sort's doesn't.
    FinishEngineIdleWork();
    const struct {
        DatabaseProperty property;
        bool waitsForTheDisk;
    } kCases[] = {
        {DatabaseProperty::LibrarySort, false},     {DatabaseProperty::WindowFrame, false},
        {DatabaseProperty::GroupsPaneWidth, false}, {DatabaseProperty::LayoutSizes, false},
        {DatabaseProperty::DisplayMode, false},     {DatabaseProperty::SearchPanelOpen, false},
        {DatabaseProperty::ReferenceUsn, true},     {DatabaseProperty::SharedLibraryId, true},
    };
    for (const auto& [property, waitsForTheDisk] : kCases) {
        const int before = syncs.count();
        store.setProperty(property, "changed");
        EXPECT_EQ(syncs.count() > before, waitsForTheDisk) << static_cast<int>(property);
    }
    // The order of the groups pane's sets, as a library opens for the first time lays it out.
    const int before = syncs.count();
    ASSERT_OK(GetGroupsExtension()->WriteSetList(*GroupsOf(*library),
                                                 std::vector<Quillmark::GroupSetListEntry>{{"set", true}}));
    EXPECT_EQ(syncs.count(), before);

    library.close();
    ASSERT_FALSE(Engine::LibraryFile::LogOf(library.path()).exists());
    Engine::Connection file(library.path(), Engine::Connection::Mode::Immutable);
    for (const auto& row : kCases)
        EXPECT_EQ(file.text("SELECT value FROM property WHERE id = ?", row.property), "changed");
    EXPECT_EQ(file.text("SELECT id FROM group_set_list WHERE collapsed = 1"), "set");
}

// As the groups' first set, which a library's first opening stores with the order of the sets.
TEST(LibraryFiles, ACallerThatDefersItsCommitsHasThemAllDeferred)
{
    const CountedSyncs syncs;
    TestLibrary library;
    Engine::Library& store = Engine::Library::Of(*library);
    store.setProperty(DatabaseProperty::ReferenceUsn, "first"); // The log's header waits for the disk.
    const int before = syncs.count();
    ASSERT_OK(library->SetSyncDeferred(true));
    store.setProperty(DatabaseProperty::WindowFrame, "deferred by its kind");
    store.setProperty(DatabaseProperty::SharedLibraryId, "deferred by the caller");
    // Another caller's deferral, begun meanwhile and ended first, as finding full text may be, leaves the
    // first one's.
    ASSERT_OK(library->SetSyncDeferred(true));
    store.setProperty(DatabaseProperty::SharedLibraryId, "deferred by both");
    ASSERT_OK(library->SetSyncDeferred(false));
    store.setProperty(DatabaseProperty::SharedLibraryId, "still deferred by the first");
    EXPECT_EQ(syncs.count(), before);
    ASSERT_OK(library->SetSyncDeferred(false));
    store.setProperty(DatabaseProperty::SharedLibraryId, "durable");
    EXPECT_GT(syncs.count(), before);
}

// As the groups pane makes one: the group, its rule, and the set that it joins, with sync's note that it has
// moved there. Each step that waits for the disk keeps what came before it, and a group that is not in a set
// yet is shown among the unfiled ones.
TEST(LibraryFiles, CreatingAGroupInASetWaitsForTheDiskTwice)
{
    const CountedSyncs syncs;
    TestLibrary library;
    FinishEngineIdleWork();
    const CBasePtr<IGroups> groups = GroupsOf(*library);
    Quillmark::StoredGroupSet set{"set", "Set"};
    ASSERT_OK(GetGroupsExtension()->WriteSet(*groups, set));
    for (const GroupType type : {GroupType::Plain, GroupType::Smart, GroupType::Combined}) {
        const int before = syncs.count();
        const CBasePtr<IGroup> group = NewGroup(*library, "New", type);
        if (type != GroupType::Plain)
            ASSERT_OK(group->SetRule(type == GroupType::Smart ? "SEARCH" : "SET_SEARCH", "<rule/>"));
        set.memberIds.push_back(group->GetID());
        ASSERT_OK(GetGroupsExtension()->WriteSet(*groups, set, group->GetID()));
        EXPECT_EQ(syncs.count() - before, 2) << static_cast<int>(type);

        Engine::Library& store = Engine::Library::Of(*library);
        EXPECT_EQ(store.sql().integer("SELECT actions & 2 FROM sync_item WHERE kind = 8 AND name = ?",
                                      group->GetID()),
                  2);
    }
    Quillmark::StoredGroupSet stored;
    ASSERT_OK(GetGroupsExtension()->ReadSet(*groups, "set", stored));
    EXPECT_EQ(stored.memberIds, set.memberIds);
}

TEST(LibraryFiles, AReadOnlyLibraryRefusesEveryWriteAndIsLeftUntouched)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 1);
    const std::string groupId = NewGroup(*library, "Group")->GetID();
    library.reopen(true);
    const std::string before = ContentsOf(library.path());

    CBasePtr<IRecordList> result;
    CBasePtr<IGroup> group = GroupOf(*library, groupId);
    IPdfCollection::Edit edit;
    for (const Status status :
         {library->MoveToTrash(*records, nullptr, result), library->CopyRecords(*records, nullptr, result),
          library->DeleteRecords(*records, nullptr), group->AddRecords(*records), group->SetName("New"),
          GroupsOf(*library)->DeleteGroup(groupId),
          GroupsOf(*library)->CreateGroup("New", GroupType::Smart, nullptr, group),
          GetDatabaseExtension()->SetField(*records, Field::Label, "x", nullptr),
          GetDatabaseExtension()->SetDatabaseProperty(*library, DatabaseProperty::DisplayMode, "1"),
          FilesOf(*library)->AddLink({.name = "a.pdf"}, true, {}, {}, edit), library->Flush()})
        EXPECT_EQ(status, Status::DatabaseReadOnly);
    library.close();
    EXPECT_EQ(ContentsOf(library.path()), before);
    EXPECT_EQ(std::ranges::distance(CDir(library.folder().path())), 2);
}

TEST(LibraryFiles, ALibraryMovedWhileOpenKeepsWhatItStoredAndLeavesTheFileNowAtItsNameAlone)
{
    // Nothing, or another library put in its place, as a backup restored by hand or a folder kept in step
    // by another program does.
    for (const bool replaced : {false, true}) {
        TestLibrary library, other("Other");
        other.add({{Field::Title, L"Another library's"}});
        other.close();
        const auto records = AddNumbered(library, 2);
        library.change(records->GetRecordID(0), {{Field::Title, L"Stored before the move"}});
        const CPath moved = library.folder() / "Moved.qmk";
        std::filesystem::rename(library.path().native(), moved.native());
        if (replaced)
            std::filesystem::rename(other.path().native(), library.path().native());

        EXPECT_EQ(GetDatabaseExtension()->SetField(*records, Field::Label, "lost", nullptr),
                  Status::LibraryMoved);
        EXPECT_THAT(TextsOf(*AllOf(*library), Field::Title),
                    ElementsAre("Stored before the move", "Record 2"));
        // A copy of its records is read from the file that it opened too.
        CBasePtr<IScrapBytes> copied;
        std::string scrap;
        ASSERT_OK(GetDatabaseScrap()->WriteRecords(*records, copied));
        ASSERT_OK(copied->GetBytes(nullptr, scrap));
        TestLibrary pasted("Pasted");
        CBasePtr<IRecordList> added;
        ASSERT_OK(GetDatabaseScrap()->ReadRecords(scrap, *pasted, nullptr, added));
        EXPECT_THAT(TextsOf(*added, Field::Title), ElementsAre("Stored before the move", "Record 2"));
        FinishEngineIdleWork();
        library.close();

        EXPECT_THAT(TextsOf(*AllOf(*Open(moved, {.rebuildDataFolder = true})), Field::Title),
                    ElementsAre("Stored before the move", "Record 2"));
        if (!replaced) {
            for (const wchar_t* companion : {L"-wal", L"-shm"})
                EXPECT_FALSE(CPath(library.path().wide() + companion).exists());
            continue;
        }
        EXPECT_EQ(Engine::Connection(library.path(), Engine::Connection::Mode::ReadOnly)
                      .text("PRAGMA integrity_check")
                      .value_or(""),
                  "ok");
        EXPECT_THAT(TextsOf(*AllOf(*Open(library.path())), Field::Title), ElementsAre("Another library's"));
    }
}

// It is read from the file that it opened, which nobody can write while it is open, wherever that file is
// now; the file now at its name is left alone.
TEST(LibraryFiles, AReadOnlyLibraryMovedWhileOpenIsStillReadFromItsOwnFile)
{
    for (const bool replaced : {false, true}) {
        TestLibrary library, other("Other");
        other.add({{Field::Title, L"Another library's"}});
        other.close();
        AddNumbered(library, 20'000); // Enough to share among threads, which can't open it by its name now.
        library.reopen(true);
        const CPath moved = library.folder() / "Moved.qmk";
        std::filesystem::rename(library.path().native(), moved.native());
        if (replaced)
            std::filesystem::rename(other.path().native(), library.path().native());

        EXPECT_EQ(library.all()->GetCount(), 20'000);
        CBasePtr<IRecordList> found;
        ASSERT_OK(library->Search("<QMQuery><MatchCase>0</MatchCase><MatchWholeWords>0</MatchWholeWords>"
                                  "<FlatQuery>('Title' FIELD ENDS WITH [777])</FlatQuery></QMQuery>",
                                  nullptr, nullptr, found));
        EXPECT_EQ(found->GetCount(), 20);
        const CPath copy = library.folder() / "Copy.qmk";
        ASSERT_OK(GetDatabaseExtension()->CopyLibrary(*library, copy.utf8(), {}, nullptr));
        EXPECT_EQ(GetDatabaseExtension()->SetField(*found, Field::Label, "lost", nullptr),
                  Status::DatabaseReadOnly);
        library.close();
        EXPECT_EQ(Open(copy)->GetRecordCount(), 20'000);
        if (replaced)
            EXPECT_THAT(TextsOf(*AllOf(*Open(library.path())), Field::Title),
                        ElementsAre("Another library's"));
    }
}

TEST(LibraryFiles, ADataFolderMovedWhileItsLibraryIsOpenIsNotMadeAgain)
{
    TestLibrary library;
    const RecordId id = library.add({{Field::Title, L"Paper"}});
    const CPath data = library->GetDataFolder();
    std::filesystem::rename(data.native(), (library.folder() / "Elsewhere.Data").native());

    IPdfCollection::Edit edit{TextOf(id, Field::FileAttachments)};
    EXPECT_EQ(
        FilesOf(*library)->AddLink({library.folder().write("paper.pdf", "text").utf8()}, true, {}, {}, edit),
        Status::DataFolderMissing);
    EXPECT_EQ(library->Flush(), Status::DataFolderMissing);
    EXPECT_FALSE(data.exists());
}

TEST(LibraryFiles, ALibraryMovedAsItsLogGoesIntoTheFileLeavesTheFileNowAtItsNameAlone)
{
    TestLibrary library, other("Other");
    other.add({{Field::Title, L"Another library's"}});
    other.close();
    library.change(AddNumbered(library, 2)->GetRecordID(0), {{Field::Title, L"Stored before the move"}});
    // The pool is kept busy while the library sets out to put its log into the file, and the file moves, and
    // another comes to its name, before the pool gets to it.
    HeldPool pool(*QThreadPool::globalInstance());
    const auto idle = GetIdleService();
    while (idle->OnIdle())
        continue;
    const CPath moved = library.folder() / "Moved.qmk";
    std::filesystem::rename(library.path().native(), moved.native());
    std::filesystem::rename(other.path().native(), library.path().native());
    pool.release();
    FinishEngineIdleWork();
    library.close();

    EXPECT_EQ(Engine::Connection(library.path(), Engine::Connection::Mode::ReadOnly)
                  .text("PRAGMA integrity_check")
                  .value_or(""),
              "ok");
    EXPECT_THAT(TextsOf(*AllOf(*Open(library.path())), Field::Title), ElementsAre("Another library's"));
    EXPECT_THAT(TextsOf(*AllOf(*Open(moved, {.rebuildDataFolder = true})), Field::Title),
                ElementsAre("Stored before the move", "Record 2"));
}

TEST(LibraryFiles, AProtectedFileOrFolderOpensReadOnly)
{
    using std::filesystem::perm_options, std::filesystem::perms;
    TestLibrary library;
    AddNumbered(library, 1);
    library.close();
    ObeyPermissions(true);
    for (const CPath& item : {library.path(), library.folder().path()}) {
        permissions(item.native(), perms::owner_write, perm_options::remove);
        {
            const auto opened = Open(library.path());
            EXPECT_TRUE(opened->IsReadOnly());
            EXPECT_THAT(TextsOf(*AllOf(*opened), Field::Title), ElementsAre("Record 1"));
        }
        CBasePtr<IDatabase> created;
        if (item.is_directory())
            EXPECT_EQ(GetDatabaseService()->CreateDatabase((item / "New.qmk").utf8(), created),
                      Status::FileAccessDenied);
        permissions(item.native(), perms::owner_write, perm_options::add);
    }
    ObeyPermissions(false);
}

TEST(LibraryFiles, ANameIsWrittenWhileItsLogsNameFitsTheFileSystemAndReadBeyond)
{
    const TemporaryFolder folder;
    BindTestEngine();
    for (const bool multibyte : {false, true}) {
        for (std::size_t bytes = 248; bytes <= 255; ++bytes) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes" << (multibyte ? ", multibyte" : ""));
            const CPath path = folder / NameOfBytes(bytes, multibyte);
            CBasePtr<IDatabase> created;
            const Status status = GetDatabaseService()->CreateDatabase(path.utf8(), created);
            if (bytes > IDatabaseService::kLongestLibraryName) {
                EXPECT_EQ(status, Status::FileAccessDenied);
                EXPECT_FALSE(path.exists());
                continue;
            }
            ASSERT_EQ(status, Status::Ok);
            ThrowOnError(created->Close());
            const auto opened = Open(path);
            EXPECT_FALSE(opened->IsReadOnly());
            ThrowOnError(opened->Close());
        }
    }
    // Each library that was made has its file and its data folder, and nothing else is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().native()), {}), 2 * 4 * 2);

    // And while SQLite takes its path, with the names of its folders.
    const CPath deep = folder / std::wstring(200, L'd') / std::wstring(200, L'e');
    ASSERT_TRUE(CDir::create(deep));
    for (const std::size_t bytes :
         {IDatabaseService::kLongestLibraryPath, IDatabaseService::kLongestLibraryPath + 1}) {
        const CPath path = deep / (std::wstring(bytes - deep.utf8().size() - 1 - 4, L'a') + L".qmk");
        ASSERT_EQ(path.utf8().size(), bytes);
        CBasePtr<IDatabase> created;
        const Status status = GetDatabaseService()->CreateDatabase(path.utf8(), created);
        if (bytes > IDatabaseService::kLongestLibraryPath) {
            EXPECT_EQ(status, Status::FileAccessDenied);
            continue;
        }
        ASSERT_EQ(status, Status::Ok);
        ThrowOnError(created->Close());
        EXPECT_FALSE(Open(path)->IsReadOnly());
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(deep.native()), {}), 2);

    // One whose name was made longer by hand still reads.
    TestLibrary library;
    AddNumbered(library, 1);
    library.close();
    for (std::size_t bytes = 252; bytes <= 254; ++bytes) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes");
        const CPath longer = library.folder() / NameOfBytes(bytes, true);
        ASSERT_TRUE(CFileUtils::rename(library.path(), longer));
        ASSERT_TRUE(CFileUtils::rename(DataFolderOf(library.path()), DataFolderOf(longer)));
        {
            const auto opened = Open(longer);
            EXPECT_TRUE(opened->IsReadOnly());
            EXPECT_THAT(TextsOf(*AllOf(*opened), Field::Title), ElementsAre("Record 1"));
        }
        ASSERT_TRUE(CFileUtils::rename(longer, library.path()));
        ASSERT_TRUE(CFileUtils::rename(DataFolderOf(longer), DataFolderOf(library.path())));
    }
}

TEST(LibraryFiles, AFullDiskGivesAStatusAndChangesNothing)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 200);
    library.reopen();

    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{100'000, limit.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The first fails in the commit, the second half way, when it no longer fits in memory.
    const Status statuses[] = {
        GetDatabaseExtension()->SetField(*records, Field::Title, std::string(2'000, 'x'), nullptr),
        GetDatabaseExtension()->SetField(*records, Field::Title, std::string(100'000, 'x'), nullptr)};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler);

    EXPECT_THAT(statuses, testing::Each(Status::WritePermission));
    EXPECT_EQ(TextOf(records->GetRecordID(0), Field::Title), "Record 1");
    EXPECT_EQ(library.add({{Field::Title, L"With room again"}}).number, 201);
}

TEST(LibraryFiles, FlushLeavesASnapshotFromWhichAnExpandedLibraryIsFinished)
{
    TestLibrary library;
    const RecordId id = library.add({{Field::Title, L"Travelling"}});
    library.attach(id, library.folder().write("paper.pdf", "text"));
    const CPath snapshot = CPath(library->GetDataFolder()) / "library.snapshot";
    ASSERT_OK(library->Flush());
    ASSERT_OK(library->Flush());

    const TemporaryFolder elsewhere;
    const CPath expanded = expand(library->GetDataFolder(), elsewhere);
    EXPECT_EQ(formatOf(expanded), LibraryFormat::Current);
    ASSERT_OK(GetDatabaseExtension()->FinishExpandedLibrary(expanded.utf8(), nullptr));
    const auto opened = Open(expanded);
    EXPECT_EQ(ContentsOf(AttachmentOf(AllOf(*opened)->GetRecordID(0))), "text");

    library.change(id, {{Field::Year, L"2001"}});
    EXPECT_FALSE(snapshot.exists());
    ASSERT_OK(library->Flush());
    library.close();
    EXPECT_FALSE(snapshot.exists());
}

TEST(LibraryFiles, AnExpandedLibraryWhoseSnapshotHasARollbackJournalIsWrittenUnderTheLongestName)
{
    // As archives that were made before snapshots were given their log had them.
    TestLibrary library;
    library.add({{Field::Title, L"Travelling"}});
    ASSERT_OK(library->Flush());
    const CPath snapshot = CPath(library->GetDataFolder()) / "library.snapshot";
    Engine::Connection(snapshot, Engine::Connection::Mode::ReadWrite).execute("PRAGMA journal_mode = DELETE");

    const TemporaryFolder elsewhere;
    const CPath expanded =
        expand(library->GetDataFolder(), elsewhere, NameOfBytes(IDatabaseService::kLongestLibraryName, true));
    ASSERT_OK(GetDatabaseExtension()->FinishExpandedLibrary(expanded.utf8(), nullptr));
    const auto opened = Open(expanded);
    EXPECT_FALSE(opened->IsReadOnly());
    NewGroup(*opened, "Written");
}

// The times of changes that sync compares, as the first version wrote them and as its converted library has
// them.
std::vector<std::int64_t> ChangeTimesIn(const CPath& library)
{
    Engine::Connection sql(library, Engine::Connection::Mode::ReadOnly);
    std::vector<std::int64_t> times;
    for (auto rows = sql.query("SELECT rating_at FROM sync_item WHERE kind = 1 UNION ALL"
                               " SELECT modified FROM record_group");
         rows.next();)
        times.push_back(rows.integer(0));
    return times;
}

TEST(LibraryFiles, AnOlderFormatIsConvertedAndANewerOneRefused)
{
    TestLibrary library;
    const RecordId old = library.add({{Field::Title, L"Old"}});
    library.attach(old, library.folder().write("paper.pdf", "text"));
    library.change(old, {{Field::Rating, L"60"}});
    NewGroup(*library, "Methods", GroupType::Plain, {old});
    const CPath dataFolder = library->GetDataFolder();
    library.close();
    std::vector<std::int64_t> wholeSeconds = ChangeTimesIn(library.path());
    ASSERT_EQ(wholeSeconds.size(), 2u);
    for (std::int64_t& time : wholeSeconds)
        time -= time % 1000;
    MakeFirstVersion(library.path());
    EXPECT_EQ(StatusOfOpening(library.path()), Status::ConversionFailed);

    const TemporaryFolder elsewhere;
    CFileUtils::copy(library.path(), dataFolder / "library.snapshot");
    for (const CPath& older : {library.path(), expand(dataFolder, elsewhere)}) {
        const CPath converted = older.wide() + L"-converted.qmk";
        ASSERT_OK(GetDatabaseExtension()->ConvertLibrary(older.utf8(), converted.utf8(), nullptr));
        EXPECT_EQ(formatOf(older), LibraryFormat::Older);
        EXPECT_EQ(ChangeTimesIn(converted), wholeSeconds);
        const auto opened = Open(converted);
        EXPECT_EQ(ContentsOf(AttachmentOf(AllOf(*opened)->GetRecordID(0))), "text");
    }

    tamperWith(library.path(), "PRAGMA user_version = 999");
    EXPECT_EQ(StatusOfOpening(library.path()), Status::BadVersion);
    EXPECT_EQ(formatOf(library.path()), LibraryFormat::Newer);
    EXPECT_EQ(formatOf(library.folder() / "paper.pdf"), LibraryFormat::Unknown);
}

TEST(LibraryFiles, APartialCopyHoldsNoTraceOfTheOtherRecords)
{
    TestLibrary library;
    const RecordId secret = library.add({{Field::Title, L"Top secret"}}),
                   kept = library.add({{Field::Title, L"Shared"}});
    Trash(library, {library.add({{Field::Title, L"Trashed secret"}})});
    library.attach(kept, library.folder().write("paper.pdf", "text"));
    library.attach(secret, library.folder().write("secret.pdf", "secret"));
    const std::string group = NewGroup(*library, "Both", GroupType::Plain, {secret, kept})->GetID();

    for (const bool withFiles : {true, false}) {
        const TemporaryFolder elsewhere;
        const CPath path = elsewhere / "Copy.qmk";
        ASSERT_OK(GetDatabaseExtension()->CopyLibrary(*library, path.utf8(),
                                                      {ListOf({kept}).get(), withFiles}, nullptr));
        EXPECT_EQ(ContentsOf(path).find("secret"), std::string::npos);
        EXPECT_EQ(std::ranges::distance(CDir(elsewhere / "Copy.Data/PDF")), withFiles ? 1 : 0);
        const auto copy = Open(path);
        EXPECT_THAT(NumbersOf(*GroupOf(*copy, group)), ElementsAre(kept.number));
        EXPECT_EQ(TextOf(AllOf(*copy)->GetRecordID(0), Field::FileAttachments).empty(), !withFiles);
    }
    EXPECT_EQ(ContentsOf(AttachmentOf(secret)), "secret");
}

// What an opening on a full disk leaves beside the library: what was there before it, no more. A closed one
// can't make its log and the log's index, and says that the disk is full; one whose session ended unclosed
// finds them there, as large as they must be, and opens, its log put into the file where that needs no room.
TEST(LibraryFiles, ALibraryOpenedOnAFullDiskSaysSoAndLeavesNothingBesideIt)
{
    const auto filesOn = [](const FullDisk& disk) {
        std::vector<std::string> files;
        for (const QString& name :
             QDir(disk.path().qstring()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name != ".filler")
                files.push_back(name.toStdString());
        return files;
    };
    for (const auto& [closed, opening] : {std::pair(true, Status::DiskFull), std::pair(false, Status::Ok)}) {
        SCOPED_TRACE(closed ? "closed" : "its session ended unclosed, its log not yet in the file");
        TestLibrary library;
        AddNumbered(library, 20);
        if (closed)
            library.close();
        FullDisk disk;
        if (!disk.isMounted())
            GTEST_SKIP() << "A limit on the size of files is no full disk.";
        const CPath copy = disk.path() / "Library.qmk";
        for (const CPath& file : Engine::LibraryFile::CompanionsOf(library.path()))
            if (file.exists())
                ASSERT_TRUE(
                    CFileUtils::copy(file, copy.wide() + file.wide().substr(library.path().wide().size())));
        ASSERT_TRUE(CFileUtils::copy(library.path(), copy));
        ASSERT_TRUE(CDir::copy(library.folder() / "Library.Data", disk.path() / "Library.Data"));
        const std::vector<std::string> before = filesOn(disk);
        disk.fill();
        EXPECT_EQ(StatusOfOpening(copy), opening);
        EXPECT_THAT(filesOn(disk), testing::IsSubsetOf(before));
        disk.makeRoom();
        EXPECT_EQ(Open(copy)->GetRecordCount(), 20);
    }
}

// A file that is no library, another program's database among them, is refused as damaged and left as it was,
// with nothing beside it.
TEST(LibraryFiles, AFileThatIsNoLibraryIsRefusedAndLeftAsItWas)
{
    BindTestEngine();
    const TemporaryFolder folder;
    const CPath foreign = folder / "foreign.qmk";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.utf8().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE record (id INTEGER PRIMARY KEY, data BLOB); "
                               "INSERT INTO record VALUES (1, x'00');"
                               "CREATE TABLE library (only_row, id, change_count); "
                               "INSERT INTO library VALUES (1, 'x', 0);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const CPath files[] = {folder.write("empty.qmk", ""), folder.write("text.qmk", "just text\n"),
                           folder.write("zeros.qmk", std::string(8192, '\0')), foreign};
    for (const CPath& file : files) {
        SCOPED_TRACE(file.utf8());
        const std::string before = *CFileUtils::read(file);
        EXPECT_EQ(StatusOfOpening(file), Status::DatabaseDamaged);
        EXPECT_EQ(*CFileUtils::read(file), before);
    }
    std::vector<std::string> names;
    for (const CPath& item : CDir(folder.path()))
        names.push_back(item.get_item(CPath::item_name).utf8());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"empty.qmk", "foreign.qmk", "text.qmk", "zeros.qmk"}));
}
