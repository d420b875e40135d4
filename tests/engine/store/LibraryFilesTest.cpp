#include "engine/store/StoreTest.h"

#include "engine/store/sql/Connection.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "support/Permissions.h"
#include "support/engine/TestEngine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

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
CPath expand(const CPath& dataFolder, const TemporaryFolder& into)
{
    CDir::copy(dataFolder, into / "Expanded.Data");
    return into.write("Expanded.qmk", "");
}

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

    const CPath dataFolder = library->GetDataFolder();
    library.close();
    ASSERT_OK(GetDatabaseExtension()->DeleteLibraryFiles(library.path().utf8()));
    EXPECT_FALSE(library.path().exists() || dataFolder.exists());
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
