#include "engine/store/StoreTest.h"

#include "engine/store/Library.h"
#include "engine/store/Transaction.h"

#include "engine/store/sql/Connection.h"
#include "engine/store/sql/LibraryFile.h"
#include "engine/store/sql/Schema.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/search/SortSpec.h"
#include "support/AlertScript.h"
#include "support/engine/TestEngine.h"

#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>

#include <csignal>
#include <cstddef>
#include <optional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kBatch = 20;

std::string integrityOf(const CPath& path)
{
    return Engine::Connection(path, Engine::Connection::Mode::ReadOnly)
        .text("PRAGMA integrity_check")
        .value_or("");
}

// A property of a megabyte, which grows the log fast.
std::string largePropertyOf(int key)
{
    return std::string(1 << 20, 'x') + std::to_string(key);
}

// What a log that starts again is cut down to, for the library as it is now.
std::int64_t logLimitOf(const TestLibrary& library)
{
    return Engine::LogSizeLimit(*CFileUtils::size(library.path()));
}

// Properties first to first + count - 1, in one change.
void storeLargeProperties(
    Engine::Library& store, int first, int count,
    Engine::Transaction::Durability durability = Engine::Transaction::Durability::Durable)
{
    Engine::Transaction transaction(store, durability);
    for (int key = first; key < first + count; ++key)
        transaction.sql().run("INSERT OR REPLACE INTO property VALUES (?, ?)", key, largePropertyOf(key));
    transaction.commit();
}

// Goes on from `step`, and sends the number of each step once it has been reported as saved. Even steps copy
// the first batch of records and odd ones label that batch with their number.
[[noreturn]] void writeUntilKilled(const CPath& path, int step, int pipe)
{
    try {
        const auto library = Open(path);
        const auto batch = AllOf(*library)->CopyRange(0, kBatch);
        for (CBasePtr<IRecordList> copies;; ++step) {
            ThrowOnError(step % 2 ? GetDatabaseExtension()->SetField(*batch, Field::Label,
                                                                     std::to_string(step), nullptr)
                                  : library->CopyRecords(*batch, nullptr, copies));
            if (write(pipe, &step, sizeof step) != sizeof step)
                break;
            if (step % 3 == 0)
                FinishEngineIdleWork();
        }
    } catch (...) {
    }
    _exit(1);
}

// The last step that the writer acknowledged.
int runAndKillWriter(const CPath& path, int firstStep, std::chrono::microseconds delay, bool afterFirstStep)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const pid_t writer = fork();
    if (writer == 0)
        writeUntilKilled(path, firstStep, ends[1]);
    close(ends[1]);

    int acknowledged = firstStep - 1;
    const auto readStep = [&] {
        return read(ends[0], &acknowledged, sizeof acknowledged) == sizeof acknowledged;
    };
    if (afterFirstStep && readStep()) {
        EXPECT_EQ(StatusOfOpening(path), Status::SharingViolation);
        EXPECT_EQ(StatusOfOpening(path, {.readOnly = true}), Status::Ok);
    }
    std::this_thread::sleep_for(delay);
    EXPECT_GT(writer, 0);
    int status = 0;
    if (writer > 0 && kill(writer, SIGKILL) == 0)
        waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    while (readStep()) {
    }
    close(ends[0]);
    return acknowledged;
}

} // namespace

TEST(Survival, AWriterKilledAtAnyMomentLosesNothingAcknowledgedAndLeavesNothingHalfDone)
{
    TestLibrary library;
    ASSERT_OK(
        GetDatabaseExtension()->SetField(*AddNumbered(library, kBatch, 1000), Field::Label, "1", nullptr));
    library.close();

    std::mt19937 random;
    for (int round = 0, done = 1; round < 100; ++round) {
        const int acknowledged = runAndKillWriter(
            library.path(), done + 1, std::chrono::microseconds(random() % 10'000), round % 4 != 0);
        const auto opened = Open(library.path());
        const auto labels = TextsOf(*AllOf(*opened)->CopyRange(0, kBatch), Field::Label);
        ASSERT_THAT(labels, testing::Each(labels.front()));
        ASSERT_EQ(opened->GetRecordCount() % kBatch, 0);
        const int lastCopy = 2 * (opened->GetRecordCount() / kBatch - 1),
                  lastLabel = std::stoi(labels.front());
        ASSERT_EQ(std::abs(lastCopy - lastLabel), 1);
        done = std::max(lastCopy, lastLabel);
        ASSERT_THAT(done - acknowledged, testing::AnyOf(0, 1));
        ASSERT_EQ(integrityOf(library.path()), "ok");
    }
}

// As a kernel before 5.9 answers: the thread that keeps the locks shares the process's table of descriptors.
void refuseTablesOfTheirOwn()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{.len = std::size(filter), .filter = filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(2);
}

// A writer, forked, that opens the library and starts a program, which stays a copy of the writer until the
// test lets it go, as one slow to run what it was started for. The writer then waits to be killed, with the
// library open, or closed when `closeFirst`. `prepare` runs in the writer before it opens.
struct WriterStartingAProgram {
    pid_t writer = 0;
    pid_t started = 0;
    int release = -1; // Closing it lets the started program go.

    WriterStartingAProgram(const CPath& path, bool closeFirst, void (*prepare)() = nullptr)
    {
        int ready[2], let[2];
        if (pipe(ready) != 0 || pipe(let) != 0)
            throw std::runtime_error("No pipes.");
        writer = fork();
        if (writer == 0) {
            close(let[1]);
            if (prepare)
                prepare();
            try {
                std::optional opened = Open(path);
                const pid_t program = fork();
                if (program == 0) {
                    char end = 0;
                    (void)!read(let[0], &end, 1);
                    _exit(0);
                }
                if (closeFirst)
                    opened.reset();
                if (write(ready[1], &program, sizeof program) == sizeof program)
                    pause();
            } catch (...) {
            }
            _exit(1);
        }
        close(ready[1]);
        close(let[0]);
        release = let[1];
        const bool told = read(ready[0], &started, sizeof started) == sizeof started;
        close(ready[0]);
        if (!told)
            throw std::runtime_error("The writer didn't start its program.");
    }
    ~WriterStartingAProgram()
    {
        close(release);
        if (writer > 0)
            killWriter();
    }
    void killWriter()
    {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        writer = 0;
    }
};

// A program that a writer starts is a copy of it until it runs what it was started for. The writer killed in
// between leaves that copy nothing of the library: the next writer opens it at once, and the log goes at its
// close. Other programs are refused while the writer runs, and their own lock refuses it.
TEST(Survival, AWriterKilledAsItStartsAProgramLeavesThatProgramNoLockOnTheLibrary)
{
    TestLibrary library;
    library.close();
    WriterStartingAProgram starting(library.path(), false);

    EXPECT_EQ(StatusOfOpening(library.path()), Status::SharingViolation);
    const int other = ::open(library.path().utf8().c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
    starting.killWriter();
    ASSERT_EQ(kill(starting.started, 0), 0) << "the started one still waits";

    EXPECT_EQ(StatusOfOpening(library.path()), Status::Ok);
    EXPECT_FALSE(Engine::LibraryFile::LogOf(library.path()).exists());
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(StatusOfOpening(library.path()), Status::SharingViolation);
    ::close(other);
}

// There a program that a writer starts shares the descriptors of its locks until it runs what it was started
// for; the writer's close still leaves it none of them.
TEST(Survival, ALibraryClosedAsAProgramStartsLeavesThatProgramNoLockWhereTheLocksShareTheProcesssTable)
{
    TestLibrary library;
    library.close();
    WriterStartingAProgram starting(library.path(), true, refuseTablesOfTheirOwn);
    ASSERT_EQ(kill(starting.started, 0), 0) << "the started one still waits";

    EXPECT_EQ(StatusOfOpening(library.path()), Status::Ok);
    EXPECT_FALSE(Engine::LibraryFile::LogOf(library.path()).exists());
}

TEST(Survival, AnotherProgramThatReadsTheLibraryLeavesItsLogAlone)
{
    TestLibrary library;
    AddNumbered(library, 1);
    const CPath log = Engine::LibraryFile::LogOf(library.path());
    for (const char* suffix : {"", "-shm"}) // As a file panel does, to tell their types.
        ASSERT_TRUE(CFileUtils::read(library.path().utf8() + suffix));

    const auto anotherProgramCounts = [&](int expected) {
        constexpr const char* kScript = "import sqlite3, sys; library = sqlite3.connect(sys.argv[1]);"
                                        "count, = library.execute('SELECT count(*) FROM record').fetchone();"
                                        "library.close(); sys.exit(count)";
        return QProcess::execute("python3", {"-c", kScript, library.path().qstring()}) == expected;
    };
    EXPECT_TRUE(anotherProgramCounts(1));
    EXPECT_TRUE(log.exists());
    AddNumbered(library, 2);
    EXPECT_TRUE(anotherProgramCounts(3));

    library.close();
    EXPECT_FALSE(log.exists());
}

TEST(Survival, ALogThatChangesWithoutWaitingForTheDiskFillStartsAgainBetweenThemAndKeepsThemAll)
{
    TestLibrary library;
    Engine::Library& store = Engine::Library::Of(*library);
    const QString log = Engine::LibraryFile::LogOf(library.path()).qstring();
    const std::string filler(1 << 20, 'x');
    int changes = 0;
    const auto change = [&] {
        Engine::Transaction transaction(store, Engine::Transaction::Durability::Deferred);
        ++changes;
        transaction.sql().run("INSERT OR REPLACE INTO property VALUES (?, ?)", 1000 + changes % 3,
                              filler + std::to_string(changes));
        transaction.commit();
    };
    while (QFileInfo(log).size() < 56 << 20)
        change();
    const std::shared_future<void> checkpoint = store.checkpointWhileUnchanged();
    ASSERT_TRUE(checkpoint.valid());
    checkpoint.wait();
    EXPECT_LE(QFileInfo(log).size(), logLimitOf(library));

    change();
    for (int last = changes; last > changes - 3; --last)
        EXPECT_EQ(store.sql().text("SELECT value FROM property WHERE id = ?", 1000 + last % 3),
                  filler + std::to_string(last));
    library.close();
    EXPECT_EQ(integrityOf(library.path()), "ok");
}

TEST(Survival, ALargeLogGoesIntoTheFileAndStartsAgainWithoutIdleTime)
{
    TestLibrary library;
    Engine::Library& store = Engine::Library::Of(*library);
    const QString log = Engine::LibraryFile::LogOf(library.path()).qstring();
    storeLargeProperties(store, 1000, 70);
    ASSERT_GT(QFileInfo(log).size(), 64 << 20);
    QThreadPool::globalInstance()->waitForDone(); // No idle time: the commit itself had it put into the file.
    EXPECT_GT(*CFileUtils::size(library.path()), 64 << 20);
    EXPECT_LE(QFileInfo(log).size(), logLimitOf(library)); // So that the next change doesn't cut it down.

    storeLargeProperties(store, 2000, 1);
    for (const int key : {1000, 1069, 2000})
        EXPECT_EQ(store.sql().text("SELECT value FROM property WHERE id = ?", key), largePropertyOf(key));
    library.close();
    EXPECT_EQ(integrityOf(library.path()), "ok");
}

// The first commit into a log that starts again would cut it down, as long as the kernel takes to let go of
// it, and a change that starts as a checkpoint ends would wait for that: the checkpoint's connection does it.
TEST(Survival, ALogStartedAgainIsCutDownByTheCheckpointNotByTheCommit)
{
    TestLibrary library;
    Engine::Library& store = Engine::Library::Of(*library);
    const QString log = Engine::LibraryFile::LogOf(library.path()).qstring();
    store.holdCheckpoints(true);
    storeLargeProperties(store, 1000, 30);
    store.file().checkpoint(); // All of it is in the file, and nobody has started it again yet.
    const qint64 whole = QFileInfo(log).size();
    ASSERT_GT(whole, 30 << 20);

    storeLargeProperties(store, 2000, 1);
    EXPECT_EQ(QFileInfo(log).size(), whole);
    store.holdCheckpoints(false);
    store.checkpointIfDue(); // As idle time would.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_LE(QFileInfo(log).size(), logLimitOf(library));
    for (const int key : {1000, 1029, 2000})
        EXPECT_EQ(store.sql().text("SELECT value FROM property WHERE id = ?", key), largePropertyOf(key));
    library.close();
    EXPECT_EQ(integrityOf(library.path()), "ok");
}

// The next large change writes over the old frames of the log where the kernel still holds them, and where it
// doesn't into room that the log's file has on the disk beyond its end. What is due is told by what the log
// holds, not by the size of its file.
TEST(Survival, ALogStartedAgainKeepsRoomForTheNextLargeChangeAndCheckpointsFollowWhatItHolds)
{
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "old frames in memory" : "old frames on the disk only");
        TestLibrary library;
        Engine::Library& store = Engine::Library::Of(*library);
        const QString log = Engine::LibraryFile::LogOf(library.path()).qstring();
        const auto roomOfLog = [&] {
            struct stat status{};
            EXPECT_EQ(::stat(log.toLocal8Bit().constData(), &status), 0);
            return std::int64_t(status.st_blocks) * 512;
        };
        store.holdCheckpoints(true);
        storeLargeProperties(store, 1000, 40);
        store.file().checkpoint(); // All of it is in the file, and nobody has started it again yet.
        {
            // The kernel lets go of what it holds as others need the memory, the oldest first: the frames in
            // memory are read just before they are looked for, not left from writing them seconds before.
            const int descriptor = ::open(log.toLocal8Bit().constData(), O_RDONLY);
            ASSERT_GE(descriptor, 0);
            if (inMemory) {
                std::vector<char> block(1 << 20);
                while (::read(descriptor, block.data(), block.size()) > 0) {
                }
            } else
                EXPECT_EQ(::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED), 0);
            ::close(descriptor);
        }
        store.holdCheckpoints(false);
        store.checkpointIfDue(); // As idle time would.
        QThreadPool::globalInstance()->waitForDone();
        const qint64 size = QFileInfo(log).size();
        const std::int64_t room = roomOfLog();
        EXPECT_GT(room, 16 << 20); // Half of a library of 40 MB.
        EXPECT_GE(room, std::min<std::int64_t>(size, logLimitOf(library)));
        if (inMemory) {
            EXPECT_GT(size, 16 << 20);
            EXPECT_LE(size, logLimitOf(library));
        } else {
            EXPECT_LT(size, 1 << 20); // No old frames to write over.
            EXPECT_GE(room, logLimitOf(library));
        }

        storeLargeProperties(store, 2000, 2);
        EXPECT_EQ(roomOfLog(), room);                           // The change found its room made.
        EXPECT_FALSE(store.checkpointWhileUnchanged().valid()); // It holds 2 MB.
        storeLargeProperties(store, 3000, 48);
        const std::shared_future<void> checkpoint = store.checkpointWhileUnchanged();
        ASSERT_TRUE(checkpoint.valid());
        checkpoint.wait();
        EXPECT_LE(QFileInfo(log).size(), logLimitOf(library));
        for (const int key : {1000, 1039, 2001, 3047})
            EXPECT_EQ(store.sql().text("SELECT value FROM property WHERE id = ?", key), largePropertyOf(key));
        library.close();
        EXPECT_EQ(integrityOf(library.path()), "ok");
    }
}

TEST(Survival, WhileCheckpointsAreHeldALargeLogWaitsUntilOneIsAskedFor)
{
    TestLibrary library;
    Engine::Library& store = Engine::Library::Of(*library);
    const QString log = Engine::LibraryFile::LogOf(library.path()).qstring();
    store.holdCheckpoints(true);
    storeLargeProperties(store, 1000, 70, Engine::Transaction::Durability::Deferred);
    store.checkpointIfDue(); // As idle time would.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_GT(QFileInfo(log).size(), 64 << 20); // None started under the holder's commits.

    const std::shared_future<void> checkpoint = store.checkpointWhileUnchanged();
    ASSERT_TRUE(checkpoint.valid());
    checkpoint.wait();
    EXPECT_LE(QFileInfo(log).size(), logLimitOf(library));
    EXPECT_FALSE(store.checkpointWhileUnchanged().valid()); // Nothing more is due.
    store.holdCheckpoints(false);
    library.close();
    EXPECT_EQ(integrityOf(library.path()), "ok");
}

TEST(Survival, OverwrittenPagesAreReportedAndTheRestIsRecovered)
{
    constexpr int kCount = 300;
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, kCount - 1, 1500));
    const CStyledString longNotes(std::wstring(50'000, L'é'));
    library.attach(library.add({{Field::Notes, longNotes}}), library.folder().write("paper.pdf", "text"));
    const std::string group = NewGroup(*library, "All", GroupType::Plain, ids)->GetID(),
                      libraryId = library->GetLibraryID();
    Trash(library, {ids[0]});
    ASSERT_OK(library->DeleteRecords(*ListOf({ids[1]}), nullptr));
    library.close();
    const std::string whole = ContentsOf(library.path());
    const auto pageOf = [&](std::string_view text) { return whole.find(text) / Engine::kPageSize; };
    const auto root = *Engine::Connection(library.path(), Engine::Connection::Mode::Immutable)
                           .integer("SELECT rootpage - 1 FROM sqlite_schema WHERE name = 'record_body'");

    const struct {
        const char* name;
        std::size_t page;
        int mostLost;
        bool keepsGroups;
    } cases[] = {
        {"a page of records", pageOf("Record 150"), 5, true},
        {"the page above all records", static_cast<std::size_t>(root), 0, true},
        {"the first page", 0, 0, false},
    };
    for (const auto& [name, page, mostLost, keepsGroups] : cases) {
        SCOPED_TRACE(name);
        const std::string damaged = std::string(whole).replace(page * Engine::kPageSize, Engine::kPageSize,
                                                               Engine::kPageSize, '\xAB');
        ASSERT_TRUE(CFileUtils::write(library.path(), damaged));
        try {
            SearchSpec search;
            search.terms.emplace_back().value = L"record";
            CBasePtr<IRecordList> found;
            ThrowOnError(Open(library.path())->Search(search.make_xml_query(), nullptr, nullptr, found));
            ADD_FAILURE() << "The damage went unnoticed";
        } catch (const StatusError& error) {
            EXPECT_EQ(StatusMessage(error.status()), L"Service Error: Database Seems Damaged");
        }

        const TemporaryFolder elsewhere;
        const CPath path = elsewhere / "Recovered.qmk";
        int count = 0;
        ASSERT_OK(GetDatabaseExtension()->RecoverLibrary(library.path().utf8(), path.utf8(), nullptr, count));
        EXPECT_THAT(kCount - 1 - count, testing::AllOf(testing::Ge(0), testing::Le(mostLost)));
        EXPECT_TRUE(ContentsOf(library.path()) == damaged);

        const auto recovered = Open(path);
        EXPECT_EQ(integrityOf(path), "ok");
        const RecordId last = AllOf(*recovered)->GetRecordIDs().back();
        EXPECT_EQ(last.number, kCount);
        EXPECT_TRUE(RecordOf(last).GetField(Field::Notes) == longNotes);
        EXPECT_EQ(ContentsOf(AttachmentOf(last)), "text");
        if (keepsGroups) {
            EXPECT_EQ(recovered->GetLibraryID(), libraryId);
            EXPECT_EQ(recovered->GetRecordCount(), count - 1);
            EXPECT_EQ(GroupOf(*recovered, group)->GetCount(), count - 2);
        }
    }
}

TEST(Survival, RecoveryGetsPastGarbageAnywhereInTheFile)
{
    constexpr int kCount = 40;
    TestLibrary library;
    NewGroup(*library, "All", GroupType::Plain, IdsOf(*AddNumbered(library, kCount, 1500)));
    library.close();
    const std::string whole = ContentsOf(library.path());

    std::mt19937 random;
    for (std::size_t end = Engine::kPageSize; end <= whole.size(); end += Engine::kPageSize) {
        // A page's rows lie at its end.
        std::string damaged = whole;
        std::generate_n(damaged.begin() + end - 60 + random() % 50, 10, std::ref(random));
        ASSERT_TRUE(CFileUtils::write(library.path(), damaged));
        const TemporaryFolder elsewhere;
        const CPath path = elsewhere / "Recovered.qmk";
        int count = 0;
        EXPECT_EQ(GetDatabaseExtension()->RecoverLibrary(library.path().utf8(), path.utf8(), nullptr, count),
                  Status::Ok)
            << end;
        EXPECT_GE(count, kCount - 1) << end;
        EXPECT_EQ(StatusOfOpening(path), Status::Ok) << end;
    }
}

TEST(Survival, AGroupHandsOutItsMembersLessTheDamagedOnesAndKeepsThemStored)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 4);
    const std::string id =
        NewGroup(*library, "Some", GroupType::Plain, IdsOf(*records->CopyRange(0, 3)))->GetID();
    // Not in the order of their numbers, the damaged one among them.
    const std::vector<RecordId> others{records->GetRecordID(3), records->GetRecordID(1),
                                       records->GetRecordID(0)};
    const std::string othersId = NewGroup(*library, "Others", GroupType::Plain, others)->GetID();
    const std::string askedId = NewGroup(*library, "Asked", GroupType::Plain, others)->GetID();
    const std::string undamagedId =
        NewGroup(*library, "Undamaged", GroupType::Plain, IdsOf(*records->CopyRange(2, 2)))->GetID();
    library.close();
    Engine::Connection(library.path(), Engine::Connection::Mode::ReadWrite)
        .run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = 2");
    AlertScript alerts;
    auto opened = Open(library.path());
    const auto group = GroupOf(*opened, id);
    // Counting reads no record.
    EXPECT_EQ(group->GetCount(), 3);
    // It has made the table that finds its members before the damage is found.
    const auto asked = GroupOf(*opened, askedId);
    EXPECT_EQ(asked->IndexOf({opened->GetKey(), 2}), 1);
    SearchSpec search;
    search.terms.emplace_back().value = L"record";
    CBasePtr<IRecordList> found;
    ASSERT_OK(opened->Search(search.make_xml_query(), group.get(), nullptr, found));
    EXPECT_THAT(NumbersOf(*found), testing::ElementsAre(1, 3));

    // A count is the first to know.
    EXPECT_EQ(group->GetCount(), 2);
    EXPECT_THAT(NumbersOf(*group), testing::ElementsAre(1, 3));
    const auto othersGroup = GroupOf(*opened, othersId);
    EXPECT_EQ(othersGroup->GetCount(), 2);
    EXPECT_THAT(NumbersOf(*othersGroup), testing::ElementsAre(4, 1));
    EXPECT_EQ(othersGroup->IndexOf({opened->GetKey(), 1}), 1);
    EXPECT_EQ(asked->GetCount(), 2);
    EXPECT_THAT(NumbersOf(*asked), testing::ElementsAre(4, 1));
    const auto undamaged = GroupOf(*opened, undamagedId);
    EXPECT_EQ(undamaged->GetCount(), 2);
    EXPECT_THAT(NumbersOf(*undamaged), testing::ElementsAre(3, 4));
    EXPECT_THAT(NumbersOf(*group->Copy()), testing::ElementsAre(1, 3));
    EXPECT_FALSE(group->Contains({opened->GetKey(), 2}));
    EXPECT_EQ(group->IndexOf({opened->GetKey(), 3}), 1);
    // Emptied, it still holds the damaged one, for Recover Library.
    ASSERT_OK(group->RemoveAll());
    EXPECT_EQ(group->GetCount(), 0);
    ThrowOnError(opened->Close());
    FailureReporter::shared().handleReport();
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(testing::HasSubstr(L"Record 2 of")));
    Engine::Connection sql(library.path(), Engine::Connection::Mode::ReadWrite);
    EXPECT_EQ(sql.integer("SELECT count(*) FROM group_member WHERE record = 2"), 3);
    EXPECT_EQ(sql.integer("SELECT count(*) FROM group_member"), 1 + 3 + 3 + 2);
}

// A disk that failed may have taken thousands: one message names ten.
TEST(Survival, ManyDamagedRecordsAreNamedInOneMessage)
{
    TestLibrary library;
    AddNumbered(library, 14);
    library.close();
    Engine::Connection(library.path(), Engine::Connection::Mode::ReadWrite)
        .run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number > 1");
    AlertScript alerts;
    auto opened = Open(library.path());
    SearchSpec search;
    search.terms.emplace_back().value = L"record";
    CBasePtr<IRecordList> found;
    ASSERT_OK(opened->Search(search.make_xml_query(), nullptr, nullptr, found));
    QCoreApplication::sendPostedEvents();
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(testing::HasSubstr(
                    L"13 records of the library “Library.qmk” are damaged, and are left out "
                    L"of searches, sorting, exports and the list: records 2, 3, 4, 5, 6, 7, "
                    L"8, 9, 10, 11 and 3 more.")));
    ThrowOnError(opened->Close());
}

// The Trash's list leaves them out too, and emptying it deletes them.
TEST(Survival, DamagedRecordsInTheTrashAreSaidToGoWithIt)
{
    const struct {
        std::vector<int> trashed;
        const wchar_t* told;
    } cases[] = {
        {{}, L"records 2, 3. Recover Library makes a copy that keeps every record that is whole."},
        {{2}, L"whole. Empty Trash deletes those that are in the Trash."},
        {{2, 3}, L"whole. They are in the Trash, and Empty Trash deletes them."},
    };
    for (const auto& [trashed, told] : cases) {
        TestLibrary library;
        const auto records = AddNumbered(library, 4);
        CBasePtr<IRecordList> moved;
        if (!trashed.empty())
            ASSERT_OK(library->MoveToTrash(*records->CopyRange(1, std::ssize(trashed)), nullptr, moved));
        library.close();
        Engine::Connection(library.path(), Engine::Connection::Mode::ReadWrite)
            .run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number IN (2, 3)");
        AlertScript alerts;
        auto opened = Open(library.path());
        CBasePtr<IDatabase> trash;
        ASSERT_OK(opened->GetSecondaryDatabase(trash));
        SearchSpec search;
        search.terms.emplace_back().value = L"record";
        for (IDatabase* database : {opened.get(), trash.get()}) {
            CBasePtr<IRecordList> found;
            ASSERT_OK(database->Search(search.make_xml_query(), nullptr, nullptr, found));
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(testing::EndsWith(told))) << trashed.size();
        CBasePtr<IRecordList> damaged;
        ASSERT_OK(trash->GetDamagedRecords(damaged));
        EXPECT_EQ(damaged->GetCount(), std::ssize(trashed));
        ThrowOnError(opened->Close());
    }
}

TEST(Survival, ADamagedRecordIsLeftOutAndNamedOnceAndRecoveryKeepsTheOthers)
{
    TestLibrary library;
    AddNumbered(library, 6, 300);
    library.close();
    {
        // Zeroed, cut short and gone.
        Engine::Connection sql(library.path(), Engine::Connection::Mode::ReadWrite);
        sql.run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = 2");
        sql.run("UPDATE record_body SET body = substr(body, 1, 9) WHERE number = 3");
        sql.run("DELETE FROM record_body WHERE number = 4");
    }
    AlertScript alerts;
    auto opened = Open(library.path());
    const auto listener = CreateInstance<Listener>();
    opened->AddNotifyCallback(listener);
    SearchSpec search;
    search.terms.emplace_back().value = L"record";
    for (int time = 0; time < 2; ++time) {
        CBasePtr<IRecordList> found;
        ASSERT_OK(opened->Search(search.make_xml_query(), nullptr, nullptr, found));
        EXPECT_THAT(NumbersOf(*found), testing::ElementsAre(1, 5, 6));
        // The listeners hear of all that the search found in one notice, so that a list is shown again once.
        QCoreApplication::sendPostedEvents();
        EXPECT_THAT(listener->take(),
                    time == 0 ? std::vector<std::string>{"+0 ~0 -0 damaged 3"} : std::vector<std::string>{});
        SortSpec byTitle;
        byTitle.setLocale(L"en_US");
        byTitle.AppendField(Field::Title, true);
        CBasePtr<IRecordList> sorted;
        ASSERT_OK(GetDatabaseExtension()->SortLibrary(*opened, byTitle.GetXML(), nullptr, sorted));
        EXPECT_THAT(NumbersOf(*sorted), testing::ElementsAre(1, 5, 6));
        // The library's lists and count leave them out; what is stored keeps them.
        EXPECT_THAT(NumbersOf(*AllOf(*opened)), testing::ElementsAre(1, 5, 6));
        EXPECT_EQ(opened->GetRecordCount(), 3);
        std::vector<RecordId> every(6);
        for (int number = 1; number <= 6; ++number)
            ASSERT_OK(opened->GetRecordID(number, every[number - 1]));
        std::vector<RecordRow> rows;
        const Field title = Field::Title;
        ASSERT_OK(GetRecordListExtension()->GetRows(every, {&title, 1}, rows));
        std::vector<std::string> shown;
        for (const RecordRow& row : rows)
            shown.push_back(row.texts.at(0));
        EXPECT_THAT(shown, testing::ElementsAre("Record 1", "", "", "", "Record 5", "Record 6"));
        FailureReporter::shared().handleReport();
        if (time == 0)
            EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(testing::HasSubstr(
                                                L"3 records of the library “Library.qmk” are damaged, "
                                                L"and are left out of searches, sorting, exports "
                                                L"and the list: records 2, 3, 4.")));
        else
            EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    }
    ThrowOnError(opened->Close());

    const TemporaryFolder elsewhere;
    const CPath path = elsewhere / "Recovered.qmk";
    int count = 0;
    ASSERT_OK(GetDatabaseExtension()->RecoverLibrary(library.path().utf8(), path.utf8(), nullptr, count));
    EXPECT_EQ(count, 3);
    EXPECT_THAT(NumbersOf(*AllOf(*Open(path))), testing::ElementsAre(1, 5, 6));
}
