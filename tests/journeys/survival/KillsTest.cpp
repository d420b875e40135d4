#include "desktop/pdf/annotations/AnnotationFile.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "engine/store/SyncItems.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/CZipReader.h"
#include "foundation/zip/CZipWriter.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "journeys/survival/Killer.h"
#include "journeys/survival/OnlineStore.h"
#include "journeys/survival/SyncWithAccount.h"
#include "journeys/survival/Work.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "platform/settings/PropertyList.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IPdfCollection.h"
#include "services/ITermLists.h"
#include "support/AlertScript.h"
#include "support/TestPdf.h"
#include "support/engine/TestEngine.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/writer/WordFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <array>
#include <numeric>
#include <ranges>
#include <set>

#include <unistd.h>

using namespace OVServices;
using namespace std::chrono;

namespace {

std::string integrityOf(const CPath& library)
{
    sqlite3* connection = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(library.utf8().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        else
            answer = sqlite3_errmsg(connection);
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return answer;
}

// The one number that a query of the file answers, or -1.
std::int64_t numberIn(const CPath& library, const char* query)
{
    sqlite3* connection = nullptr;
    std::int64_t answer = -1;
    if (sqlite3_open_v2(library.utf8().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, query, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            answer = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return answer;
}

CBasePtr<IRecordList> allOf(IDatabase& database)
{
    CBasePtr<IRecordList> all;
    ThrowOnError(database.GetAllRecords(all));
    return all;
}

// How many records of each title there are, in a library and in its Trash.
struct Census {
    std::map<std::string, int> library, trash;

    explicit Census(IDatabase& database)
    {
        CBasePtr<IDatabase> bin;
        ThrowOnError(database.GetSecondaryDatabase(bin));
        for (const auto& [counts, of] : {std::pair{&library, &database}, {&trash, bin.get()}}) {
            for (const std::string& title : TextsOf(*allOf(*of), Field::Title))
                ++(*counts)[title];
        }
    }
    int count(const QString& title) const
    {
        const auto in = [&](const auto& counts) {
            const auto found = counts.find(title.toStdString());
            return found == counts.end() ? 0 : found->second;
        };
        return in(library) + in(trash);
    }
    bool inLibrary(const QString& title) const { return library.contains(title.toStdString()); }
    bool inTrash(const QString& title) const { return trash.contains(title.toStdString()); }
};

// The programs of the build, killed at random moments while they work on the user's files. After each kill
// the files are opened as the user would open them next: they must be whole, hold every step that was
// acknowledged and no step in part, and nothing may be left lying about.
class Kills : public testing::Test {
protected:
    static constexpr int kFewest = 3;

    Kills() : plan(KillPlan::fromEnvironment(kFewest)), random(plan.seed) { BindTestEngine(); }

    ~Kills() override
    {
        std::printf("%d steps acknowledged in all, %d stored without an answer; hidden files left: %d\n",
                    acknowledgedSteps, storedUnanswered, hiddenLeftovers);
        EXPECT_GT(acknowledgedSteps, 0) << "The kills came before any work was done.";
    }

    milliseconds randomDelay(int longest) { return milliseconds(random() % longest); }

    // What a kill's delay counts from. Every other kill counts from the start, so that some come while the
    // program starts, and the others from when it is ready for work. However slow the machine, some work is
    // done: once the kills that the plan asks for have come without a step acknowledged, the next counts from
    // the program's first acknowledged step.
    enum class CountsFrom { Start, Ready, FirstStep };
    CountsFrom countsFrom()
    {
        ++rounds;
        if (rounds >= plan.kills && acknowledgedSteps == 0)
            return CountsFrom::FirstStep;
        return rounds % 2 == 1 ? CountsFrom::Start : CountsFrom::Ready;
    }

    // The real desktop application with the library, in the background; whether it started.
    bool startApplication(QProcess& application)
    {
        application.setProgram(Platform::Folders::programs() + "/quillmark");
        application.setArguments({"--background", library.qstring()});
        application.setStandardOutputFile(QProcess::nullDevice());
        application.start();
        return application.waitForStarted();
    }

    // The real desktop application with the library, given a step to run through scripting until the
    // application is killed. The step answers whether the application acknowledged it; the acknowledged
    // ones are counted from `step`.
    void killApplication(milliseconds delay, int& step, const std::function<bool(int)>& work)
    {
        QProcess application;
        ASSERT_TRUE(startApplication(application));
        {
            const CountsFrom from = countsFrom();
            std::optional<Killer> killer;
            const auto start = [&] { killer.emplace(application.processId(), delay); };
            if (from == CountsFrom::Start)
                start();
            while (!(killer && killer->hasKilled()) && !isServing())
                std::this_thread::sleep_for(10ms);
            if (from == CountsFrom::Ready)
                start();
            while (!(killer && killer->hasKilled())) {
                if (work(step)) {
                    ++step, ++acknowledgedSteps;
                    if (!killer)
                        start();
                } else {
                    ASSERT_TRUE(killer && killer->hasKilled()) << "Step " << step << " failed: " << lastError;
                }
            }
        }
        application.waitForFinished();
        EXPECT_EQ(application.exitStatus(), QProcess::CrashExit);
    }

    // This test program, as a worker that does one kind of work until it is killed. Answers the steps
    // acknowledged.
    // Rounds of a worker that attaches files to the targets, each killed at a random moment; `checkLink`
    // checks each link of a target against the target's title.
    template <typename CheckLink>
    void attachRounds(const char* kind, const CheckLink& checkLink);

    std::vector<int> killWorker(const char* kind, milliseconds delay, int firstStep)
    {
        return killWorker(kind, delay, firstStep, library);
    }
    // With folders to watch, the kill comes when something other than the text of PDFs is made in them.
    // `tracer`, the arguments of a strace that may kill the worker first, attaches once it is ready; with it,
    // `killsAt` may have the kill come as soon as it holds, of what the worker printed so far.
    std::vector<int> killWorker(const char* kind, milliseconds delay, int firstStep, const CPath& library,
                                const std::vector<std::string>& watched = {}, const QStringList& tracer = {},
                                const std::function<bool(const QByteArray&)>& killsAt = {})
    {
        QProcess worker;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QM_KILL_WORK", kind);
        environment.insert("QM_KILL_LIBRARY", library.qstring());
        environment.insert("QM_KILL_FILES", files.qstring());
        environment.insert("QM_KILL_STEP", QString::number(firstStep));
        environment.insert("QM_KILL_SYNC_SERVER", QString::fromStdString(syncServer));
        environment.insert("QM_KILL_TEMPORARY", temporary.path().qstring());
        if (!tracer.isEmpty())
            environment.insert("QM_KILL_WAIT", "1");
        worker.setProcessEnvironment(environment);
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KillWorker.WorksUntilKilled"});
        EXPECT_TRUE(worker.waitForStarted());
        lastWorker = static_cast<pid_t>(worker.processId());
        // A traced worker waits for its tracer, which kills it; it is counted from when it is ready.
        const CountsFrom from = tracer.isEmpty() ? countsFrom() : CountsFrom::Ready;
        QByteArray output;
        const auto readUntil = [&](const char* line) {
            while (!output.contains(line) && worker.waitForReadyRead(60'000))
                output += worker.readAllStandardOutput();
        };
        if (from == CountsFrom::Ready)
            readUntil("\nready\n");
        else if (from == CountsFrom::FirstStep)
            readUntil("\nack ");
        QProcess strace;
        if (!tracer.isEmpty()) {
            strace.start("strace", tracer + QStringList{"-p", QString::number(worker.processId())});
            EXPECT_TRUE(QTest::qWaitFor([&] { return isTracedWhole(worker.processId()); }, 60'000));
            worker.write("go\n");
            worker.waitForBytesWritten();
        }
        if (!tracer.isEmpty()) {
            if (killsAt)
                (void)QTest::qWaitFor(
                    [&] {
                        output += worker.readAllStandardOutput();
                        return killsAt(output) || worker.state() == QProcess::NotRunning;
                    },
                    static_cast<int>(delay.count()));
            if (!worker.waitForFinished(killsAt ? 0 : static_cast<int>(delay.count())))
                worker.kill();
            // A worker that strace holds is told dead to this process only once strace has let it go.
            if (killsAt)
                strace.kill();
        } else if (watched.empty()) {
            const Killer killer(worker.processId(), delay);
        } else {
            const Killer killer(worker.processId(), delay, watched,
                                [](std::string_view name) { return !name.starts_with("pdf-text.cache"); });
        }
        worker.waitForFinished();
        strace.waitForFinished();
        output += worker.readAllStandardOutput();
        EXPECT_EQ(worker.exitStatus(), QProcess::CrashExit) << output.toStdString();

        lastOutput = output;
        std::vector<int> acknowledged;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("ack "))
                acknowledged.push_back(line.mid(4).toInt());
        }
        acknowledgedSteps += static_cast<int>(acknowledged.size());
        return acknowledged;
    }

    // Every thread of the process has a tracer.
    static bool isTracedWhole(qint64 pid)
    {
        const QDir tasks(QString("/proc/%1/task").arg(pid));
        const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return !threads.isEmpty() && std::ranges::all_of(threads, [&](const QString& thread) {
            QFile status(tasks.filePath(thread + "/status"));
            return status.open(QIODevice::ReadOnly) &&
                   !QString::fromLatin1(status.readAll()).contains(QRegularExpression("TracerPid:\\s+0\\n"));
        });
    }

    bool isServing() { return qmscript({"documents"}).contains("Library.qmk"); }

    // Its answer, or an empty one after a failure.
    QByteArray qmscript(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess script;
        script.start(Platform::Folders::programs() + "/qmscript", arguments);
        script.write(input);
        script.closeWriteChannel();
        script.waitForFinished();
        lastError = script.readAllStandardError().toStdString();
        return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0
                   ? script.readAllStandardOutput()
                   : QByteArray();
    }

    // A library of that many references and a plain group "Held", of all of them or empty; its id.
    std::string createLibraryWithGroup(int records, bool holdingAll);
    // Kills the worker while it changes the keywords of every reference, from `firstStep`, which the
    // library's references have the step before's of.
    void expectKeywordsChangedWithTheirTerms(const char* kind, int firstStep);

    // The library as it opens after a kill, which must be whole.
    CBasePtr<IDatabase> reopen() { return reopen(library); }
    CBasePtr<IDatabase> reopen(const CPath& library)
    {
        CBasePtr<IDatabase> database;
        const Status status = GetDatabaseService()->OpenDatabase(library.utf8(), {}, nullptr, database);
        EXPECT_EQ(status, Status::Ok);
        if (status != Status::Ok)
            throw StatusError(status);
        EXPECT_EQ(integrityOf(library), "ok");
        checkFilesAttachedTo(*database);
        return database;
    }

    // Every file that a record names is there.
    static void checkFilesAttachedTo(IDatabase& database)
    {
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(database, collection));
        for (const std::string& field : TextsOf(*allOf(database), Field::FileAttachments)) {
            for (const auto& link : collection->GetLinks(field))
                EXPECT_TRUE(CPath(link.path).exists()) << link.link;
        }
    }

    // No file lies among the library's attachments that no reference links, in the library or its Trash, as a
    // program stopped after it copied one in and before it stored the reference would leave it.
    static void expectEveryFileLinked(IDatabase& database)
    {
        CBasePtr<IDatabase> trash;
        ThrowOnError(database.GetSecondaryDatabase(trash));
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(database, collection));
        std::set<std::string> linked;
        for (IDatabase* place : {&database, trash.get()}) {
            for (const std::string& field : TextsOf(*allOf(*place), Field::FileAttachments)) {
                for (const auto& link : collection->GetLinks(field))
                    linked.insert(CPath(link.path).canonical().utf8());
            }
        }
        QStringList unlinked;
        for (QDirIterator item(QString::fromStdString(database.GetDataFolder()) + "/PDF", QDir::Files,
                               QDirIterator::Subdirectories);
             item.hasNext();) {
            if (const QString file = item.next();
                !linked.contains(CPath(file.toStdString()).canonical().utf8()))
                unlinked << file;
        }
        EXPECT_TRUE(unlinked.isEmpty())
            << unlinked.size() << " unlinked, as " << unlinked.value(0).toStdString();
    }

    // Only the library, with its companions while it is not closed, and the user's own files are in the
    // library's folder. Hidden leftovers are counted here, and elsewhere those that the next program to write
    // there, or opening the library, has left.
    void checkFolder(const QStringList& written = {})
    {
        checkFolder(folder.path(), QStringList{"Library.qmk", "Library.qmk-wal", "Library.qmk-shm",
                                               "Library.Data", "files"} +
                                       written);
    }
    // Inside the data folder, where the user's attachments lie, once the library has been opened again:
    // whatever a stopped copy left there is gone, in every folder.
    void expectNothingHiddenInDataFolder() { expectNothingHiddenInDataFolder(folder / "Library.Data"); }
    void expectNothingHiddenInDataFolder(const CPath& path)
    {
        const QDir data(path.qstring());
        QStringList hidden;
        QDirIterator items(data.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (items.hasNext()) {
            if (const QFileInfo item = items.nextFileInfo(); item.fileName().startsWith('.'))
                hidden << data.relativeFilePath(item.filePath());
        }
        hiddenLeftovers += static_cast<int>(hidden.size());
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
    }
    // Once what a stopped program left has been taken up, as opening a library does.
    void expectNothingHiddenIn(const CPath& path)
    {
        const QStringList hidden =
            QDir(path.qstring())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .filter(QRegularExpression("^\\."));
        hiddenLeftovers += static_cast<int>(hidden.size());
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
    }
    // Once the next program has written there, only the last one killed may have left something in the
    // folder: hidden, or of any name in a temporary folder.
    void expectNothingOfEarlierWorkersIn(const CPath& path, bool hiddenOnly = true)
    {
        const QString lastOwner = QString::fromStdString(Orvane::CP::StagingOwner(lastWorker)) + '-';
        QStringList earlier;
        for (const QString& name :
             QDir(path.qstring())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if ((name.startsWith('.') || !hiddenOnly) &&
                !name.mid(name.indexOf('-') + 1).startsWith(lastOwner))
                earlier << name;
        }
        hiddenLeftovers += static_cast<int>(earlier.size());
        EXPECT_TRUE(earlier.isEmpty()) << earlier.join(", ").toStdString();
    }
    void checkFolder(const CPath& path, const QStringList& expected)
    {
        for (const QString& name :
             QDir(path.qstring()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name.startsWith('.'))
                hiddenLeftovers += path == folder.path();
            else
                EXPECT_TRUE(expected.contains(name)) << "Left lying about: " << name.toStdString();
        }
    }

    KillPlan plan;
    std::mt19937 random;
    TemporaryFolder folder;
    const CPath library = folder / "Library.qmk";
    const CPath files = folder / "files";
    std::string lastError;
    std::string syncServer; // The address of the sync server that workers sync with, if any.
    // The temporary folder that the workers share, as the user's programs do.
    const TemporaryFolder temporary;
    pid_t lastWorker = 0;
    QByteArray lastOutput; // What the last worker printed.
    int acknowledgedSteps = 0;
    int storedUnanswered = 0; // The kill came after the step was done and before it was acknowledged.
    int hiddenLeftovers = 0;
    int rounds = 0;
};

QByteArray risOf(int step)
{
    QByteArray ris;
    for (int item = 0; item < Work::kBatch; ++item) {
        ris += "TY  - JOUR\nTI  - " + Work::batchTitle(step, item).toUtf8() +
               "\nAU  - Smith, Jane\nPY  - 2001\nLB  - " + Work::batchLabel(step).toUtf8() + "\nKW  - " +
               Work::batchLabel(step).toUtf8() + "\nAB  - " + QByteArray(20'000, 'a') + "\nER  - \n\n";
    }
    return ris;
}

void addTargets(IDatabase& database, int records)
{
    std::string xml(RecordXml::kExportOpening);
    for (int i = 0; i < records; ++i)
        AppendRecordXml(xml, MakeRecord({{Field::Title, L"Target " + std::to_wstring(i)}}));
    CBasePtr<IRecordList> added;
    ThrowOnError(database.ImportRecords(xml + std::string(RecordXml::kExportClosing), nullptr, added));
}

void createLibrary(const CPath& path, int records)
{
    CBasePtr<IDatabase> database;
    ThrowOnError(GetDatabaseService()->CreateDatabase(path.utf8(), database));
    addTargets(*database, records);
    ThrowOnError(database->Close());
}

// However the worker is killed, each target links at least the files of its steps acknowledged, each as
// `checkLink` says, and no file is left in the library that no reference links.
template <typename CheckLink>
void Kills::attachRounds(const char* kind, const CheckLink& checkLink)
{
    createLibrary(library, Work::kAttachTargets);
    ASSERT_TRUE(CDir::create(files));
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker(kind, randomDelay(2500), step);
        const auto database = reopen();
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        const CBasePtr<IRecordList> all = allOf(*database);
        const std::vector<std::string> fields = TextsOf(*all, Field::FileAttachments);
        const std::vector<std::string> titles = TextsOf(*all, Field::Title);
        const std::vector<RecordId> ids = IdsOf(*all);
        std::vector<RecordId> holding;
        for (int target = 0; target < Work::kAttachTargets; ++target) {
            const auto links = collection->GetLinks(fields[target]);
            const auto mustHave = std::ranges::count_if(
                acknowledged, [&](int done) { return done % Work::kAttachTargets == target; });
            ASSERT_GE(std::ssize(links), mustHave) << titles[target];
            for (const auto& link : links)
                checkLink(link, titles[target]);
            if (!links.empty())
                holding.push_back(ids[target]);
        }
        step = (acknowledged.empty() ? step : acknowledged.back() + 1) + 1;
        expectEveryFileLinked(*database);
        checkFolder();
        expectNothingHiddenInDataFolder();

        // What the round attached goes once it has been checked, so that the files of all the rounds never
        // add up to more than one round's: the references that hold them give way to new ones, which the
        // next round attaches to, and take their files with them, and so does what the kill left in files.
        if (!holding.empty()) {
            ThrowOnError(database->DeleteRecords(*ListOf(holding), nullptr));
            addTargets(*database, static_cast<int>(holding.size()));
        }
        ASSERT_TRUE(CDir::remove(files) && CDir::create(files));
    }
}

// Of work that gives every reference each step's own text in the field: the step that the library has, of
// those from `stored` (-1 before the first) to the one after `last`, which may have been stored too; -2 where
// the references differ, or have another.
int storedStepOf(IDatabase& database, Field field, int stored, int last)
{
    std::set<std::string> texts;
    for (const std::string& text : TextsOf(*allOf(database), field))
        texts.insert(text);
    int found = -2;
    for (int one = stored; texts.size() == 1 && one <= last + 1; ++one) {
        if (QString::fromStdString(*texts.begin()) == (one < 0 ? QString() : Work::batchLabel(one)))
            found = one;
    }
    return found;
}

std::string Kills::createLibraryWithGroup(int records, bool holdingAll)
{
    createLibrary(library, records);
    const auto database = reopen();
    CBasePtr<IGroups> groups;
    CBasePtr<IGroup> group;
    ThrowOnError(database->GetGroups(groups));
    ThrowOnError(
        groups->CreateGroup("Held", GroupType::Plain, holdingAll ? allOf(*database).get() : nullptr, group));
    std::string id = group->GetID();
    ThrowOnError(database->Close());
    return id;
}

} // namespace

TEST_F(Kills, ImportingInTheApplicationIsAllOrNothing)
{
    createLibrary(library, 0);
    std::set<int> acknowledged;
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        killApplication(randomDelay(1500), step, [&](int step) {
            const bool done = !qmscript({"import", "-", "--document", "Library.qmk"}, risOf(step)).isEmpty();
            if (done)
                acknowledged.insert(step);
            return done;
        });
        const auto database = reopen();
        const Census census(*database);
        const auto keywords = GetTermLists(database.get())->GetListByName("Keywords");
        storedUnanswered += census.count(Work::batchTitle(step, 0));
        ++step;
        for (int done = 0; done < step; ++done) {
            const int count = census.count(Work::batchTitle(done, 0));
            ASSERT_LE(count, 1) << "Imported twice: " << done;
            // A term that is there already can't be added.
            ASSERT_EQ(keywords->CanAddTerm({Work::batchLabel(done).toStdString()}), count == 0)
                << "The keyword of an import that was or wasn't stored: " << done;
            for (int item = 0; item < Work::kBatch; ++item)
                ASSERT_EQ(census.count(Work::batchTitle(done, item)), count) << "Half an import: " << done;
            if (acknowledged.contains(done))
                ASSERT_EQ(count, 1) << "Lost an acknowledged import: " << done;
        }
        checkFolder();
    }
}

TEST_F(Kills, EditsSavedInTheApplicationStay)
{
    createLibrary(library, Work::kTargets);
    std::vector<std::string> ids;
    {
        const auto database = reopen();
        const auto all = allOf(*database);
        for (const RecordId& id : all->GetRecordIDs())
            ids.push_back(RecordIdToText(id));
    }
    // The step whose edit each target has.
    std::vector<int> stored(Work::kTargets, -1);
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        killApplication(randomDelay(1500), step, [&](int step) {
            const QString title = QString("Edit %1").arg(step);
            const bool done =
                !qmscript({"write-field", "Title", "--recordId",
                           QString::fromStdString(ids[step % Work::kTargets]), "--contents", title})
                     .isEmpty();
            if (done)
                stored[step % Work::kTargets] = step;
            return done;
        });
        const auto database = reopen();
        for (int target = 0; target < Work::kTargets; ++target) {
            const std::string title = TextOf(*RecordIdFromText(ids[target]), Field::Title);
            const int found = title.starts_with("Edit ") ? std::stoi(title.substr(5)) : -1;
            // The edit in hand when the kill came may be stored too.
            if (found == step && step % Work::kTargets == target)
                stored[target] = found, ++storedUnanswered;
            ASSERT_EQ(found, stored[target]) << "Target " << target;
        }
        ++step;
        checkFolder();
    }
}

TEST_F(Kills, AttachedFilesAreThereForEveryLinkThatIsStored)
{
    attachRounds("attach", [](const Quillmark::IPdfCollection::LinkInfo& link, const std::string&) {
        const std::string name = CPath(link.path).get_item(CPath::item_name).utf8();
        const int step = std::stoi(name.substr(name.find('-') + 1));
        EXPECT_EQ(ContentsOf(link.path), Work::paper(step).toStdString()) << name;
    });
}

// Attach File copies the file into the library under a name made after the reference's title before it stores
// the reference: however the worker is killed, each reference links the files of the steps acknowledged,
// whole and under that name, and no file is left in the library that no reference links.
TEST_F(Kills, AttachingUnderANewNameLeavesNoFileThatNoReferenceLinks)
{
    attachRounds("attachrenamed",
                 [](const Quillmark::IPdfCollection::LinkInfo& link, const std::string& title) {
                     const CPath file(link.path);
                     EXPECT_EQ(file.get_item(CPath::item_name).utf8(), title + ".pdf");
                     const std::string contents = ContentsOf(file);
                     const int step = std::atoi(contents.c_str() + contents.rfind(' ') + 1);
                     EXPECT_EQ(contents, Work::paper(step, Work::kRenamedSize).toStdString()) << link.link;
                 });
}

// References copied from another library bring copies of their files, made before the one transaction that
// stores them all: however the worker is killed, the library holds whole copies of all of them or of none,
// each linking a whole file, and no file is left in the library that no reference links.
TEST_F(Kills, ReferencesCopiedWithTheirFilesLeaveNoFileThatNoReferenceLinks)
{
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    {
        CBasePtr<IDatabase> other;
        ThrowOnError(GetDatabaseService()->CreateDatabase(Work::otherLibrary(files).utf8(), other));
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*other, collection));
        std::string xml(RecordXml::kExportOpening);
        for (int item = 0; item < Work::kBatch; ++item) {
            const CPath file = files / Work::pdfName(0, item).toStdString();
            ASSERT_TRUE(CFileUtils::write(file, Work::paper(item).toStdString()));
            Quillmark::IPdfCollection::Edit edit;
            ThrowOnError(collection->AddLink({file.utf8()}, true,
                                             {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
            ASSERT_TRUE(CFileUtils::remove(file));
            AppendRecordXml(xml, MakeRecord({{Field::Title, std::to_wstring(item)},
                                             {Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}}));
        }
        CBasePtr<IRecordList> added;
        ThrowOnError(other->ImportRecords(xml + std::string(RecordXml::kExportClosing), nullptr, added));
        ThrowOnError(other->Close());
    }
    for (int kill = 0; kill < plan.kills; ++kill) {
        killWorker("copyrecords", randomDelay(2500), 0);
        const auto database = reopen();
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        const CBasePtr<IRecordList> all = allOf(*database);
        const std::vector<std::string> titles = TextsOf(*all, Field::Title);
        const std::vector<std::string> fields = TextsOf(*all, Field::FileAttachments);
        ASSERT_EQ(titles.size() % Work::kBatch, 0u) << titles.size() << " references";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto links = collection->GetLinks(fields[i]);
            ASSERT_EQ(links.size(), 1u) << titles[i];
            const CPath file(links[0].path);
            EXPECT_EQ(ContentsOf(file), Work::paper(std::stoi(titles[i])).toStdString()) << links[0].link;
        }
        expectEveryFileLinked(*database);
        checkFolder();
        expectNothingHiddenInDataFolder();

        // The copies go, with their files, so that those of all the rounds never add up to more than one's.
        if (all->GetCount() > 0)
            ThrowOnError(database->DeleteRecords(*all, nullptr));
    }
}

// The attached PDFs of many references renamed after their label, which each step sets anew in all of them:
// however the worker is killed, every reference links one file, its own and whole, under the name of one step
// for all of them, never an older one than was stored before.
TEST_F(Kills, AttachmentsRenamedInManyKeepTheirFilesUnderTheOldNameOrTheNew)
{
    constexpr int kMany = 400;
    ASSERT_TRUE(CDir::create(files));
    {
        CBasePtr<IDatabase> database;
        ThrowOnError(GetDatabaseService()->CreateDatabase(library.utf8(), database));
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        std::string xml(RecordXml::kExportOpening);
        for (int target = 0; target < kMany; ++target) {
            const CPath file = files / Work::pdfName(target, 0).toStdString();
            ASSERT_TRUE(CFileUtils::write(file, Work::paper(target, 1024).toStdString()));
            Quillmark::IPdfCollection::Edit edit;
            ThrowOnError(collection->AddLink({file.utf8()}, true,
                                             {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
            ASSERT_TRUE(CFileUtils::remove(file));
            AppendRecordXml(xml, MakeRecord({{Field::Title, std::to_wstring(target)},
                                             {Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}}));
        }
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(xml + std::string(RecordXml::kExportClosing), nullptr, added));
        ThrowOnError(database->Close());
    }
    const CPath data = folder / "Library.Data";
    for (int kill = 0, step = 0, stored = -1; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("renamemany", randomDelay(4000), step);
        const int last = acknowledged.empty() ? step - 1 : acknowledged.back();
        const auto database = reopen();
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        const CBasePtr<IRecordList> all = allOf(*database);
        const std::vector<std::string> titles = TextsOf(*all, Field::Title);
        const std::vector<std::string> fields = TextsOf(*all, Field::FileAttachments);
        ASSERT_EQ(std::ssize(fields), kMany);
        std::set<std::string> names, linked;
        bool asAttached = true; // Each file under its own first name yet.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto links = collection->GetLinks(fields[i]);
            ASSERT_EQ(links.size(), 1u) << titles[i];
            const CPath file(links[0].path);
            EXPECT_EQ(ContentsOf(file), Work::paper(std::stoi(titles[i]), 1024).toStdString())
                << links[0].link;
            const std::string name = file.get_item(CPath::item_name).utf8();
            asAttached = asAttached && name == Work::pdfName(std::stoi(titles[i]), 0).toStdString();
            names.insert(name);
            linked.insert(file.canonical().utf8());
        }
        int found = asAttached && stored < 0 ? -1 : -2;
        for (int one = std::max(stored, 0); !asAttached && names.size() == 1 && one <= last + 1; ++one) {
            if (*names.begin() == Work::batchLabel(one).toStdString() + ".pdf")
                found = one;
        }
        ASSERT_NE(found, -2) << names.size() << " names, " << *names.begin() << " first, after step " << last;
        stored = found;
        step = std::max(last, found) + 1;
        // Nor is a file left that no reference links, under a name of the step that the kill stopped or of
        // the one before, which the next rename would have had to go round.
        QStringList unlinked;
        for (QDirIterator item(data.qstring() + "/PDF", QDir::Files, QDirIterator::Subdirectories);
             item.hasNext();) {
            if (const QString file = item.next();
                !linked.contains(CPath(file.toStdString()).canonical().utf8()))
                unlinked << file;
        }
        EXPECT_TRUE(unlinked.isEmpty())
            << unlinked.size() << " unlinked, as " << unlinked.value(0).toStdString();
        ThrowOnError(database->Close());
        checkFolder();
        expectNothingHiddenInDataFolder();
    }
}

TEST_F(Kills, TheTrashTakesAndEmptiesWholeBatches)
{
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    int emptied = -1;
    // The steps that the kills interrupted: each may have added its batch and not moved it yet, as the
    // user does in two.
    std::set<int> trashed, interrupted;
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("trash", randomDelay(2500), step);
        for (const int done : acknowledged) {
            if (Work::isEmptying(done))
                emptied = done;
        }
        trashed.insert(acknowledged.begin(), acknowledged.end());
        const int inHand = acknowledged.empty() ? step : acknowledged.back() + 1;
        interrupted.insert(inHand);
        const Census census(*reopen());
        for (int done = 0; done <= inHand; ++done) {
            if (Work::isEmptying(done))
                continue;
            const QString title = Work::batchTitle(done, 0);
            const int count = census.count(title);
            for (int item = 0; item < Work::kBatch; ++item)
                ASSERT_EQ(census.count(Work::batchTitle(done, item)), count) << "Half a batch: " << done;
            if (!interrupted.contains(done))
                ASSERT_FALSE(census.inLibrary(title)) << "Not trashed: " << done;
            if (done < emptied)
                ASSERT_FALSE(census.inTrash(title)) << "Not emptied: " << done;
            else if (trashed.contains(done) && std::ranges::none_of(interrupted, [&](int step) {
                         return step > done && Work::isEmptying(step);
                     }))
                ASSERT_EQ(count, 1) << "Lost from the Trash: " << done;
        }
        step = inHand + 1;
        checkFolder();
    }
}

// A Delete of many references, and Restore, its undo, are each stored as one transaction after they have
// answered, which the next step waits for: however the worker is killed, all of them are in the library or
// all in the Trash, and the group that held them holds all of them until they go there.
TEST_F(Kills, AMoveOfManyToTheTrashAndBackIsAllOrNothing)
{
    constexpr int kMany = 20'000;
    const std::string held = createLibraryWithGroup(kMany, true);
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("trashmany", randomDelay(2500), step);
        step = (acknowledged.empty() ? step : acknowledged.back() + 1) + 1;
        const auto database = reopen();
        CBasePtr<IDatabase> trash;
        ThrowOnError(database->GetSecondaryDatabase(trash));
        const int inLibrary = database->GetRecordCount(), inTrash = trash->GetRecordCount();
        ASSERT_TRUE((inLibrary == kMany && inTrash == 0) || (inLibrary == 0 && inTrash == kMany))
            << inLibrary << " in the library and " << inTrash << " in the Trash after step " << step;
        CBasePtr<IGroups> groups;
        CBasePtr<IGroup> group;
        ThrowOnError(database->GetGroups(groups));
        ThrowOnError(groups->GetGroup(held, group));
        ASSERT_TRUE(group->GetCount() == 0 || group->GetCount() == inLibrary) << group->GetCount();
        ThrowOnError(database->Close());
    }
}

// All references put into a group, and taken out again, are each stored as one transaction after they have
// answered, which the next step waits for: however the worker is killed, the group holds all of them or none.
TEST_F(Kills, ManyPutIntoAGroupAndTakenOutAreAllOrNothing)
{
    constexpr int kMany = 20'000;
    const std::string held = createLibraryWithGroup(kMany, false);
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("groupmany", randomDelay(2500), step);
        step = (acknowledged.empty() ? step : acknowledged.back() + 1) + 1;
        const auto database = reopen();
        CBasePtr<IGroups> groups;
        CBasePtr<IGroup> group;
        ThrowOnError(database->GetGroups(groups));
        ThrowOnError(groups->GetGroup(held, group));
        const int counted = group->GetCount();
        ASSERT_TRUE(counted == 0 || counted == kMany) << counted << " in the group after step " << step;
        // The members read are those counted.
        ASSERT_EQ(group->GetRecordIDs().size(), std::size_t(counted));
        ThrowOnError(database->Close());
    }
}

// A field set in many references is stored as one transaction after it has answered, and the next step goes
// after it: however the worker is killed, all of them have one step's value, never an older one than was
// stored before.
TEST_F(Kills, AFieldSetInManyIsAllOrNothing)
{
    constexpr int kMany = 20'000;
    createLibrary(library, kMany);
    for (int kill = 0, step = 0, stored = -1; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("setmany", randomDelay(2500), step);
        const auto database = reopen();
        const int last = acknowledged.empty() ? step - 1 : acknowledged.back();
        const int found = storedStepOf(*database, Field::Label, stored, last);
        ASSERT_NE(found, -2) << "no step's label alone after step " << last;
        stored = found;
        step = std::max(last, found) + 1;
        ThrowOnError(database->Close());
    }
}

// The text of a field changed in many references, and the terms that it brings to the field's term list, are
// stored as one transaction after the change has answered, and the next step goes after it: however the
// worker is killed, all of them have one step's keywords, never an older one than was stored before, and the
// list has that step's term and none of a later one.
void Kills::expectKeywordsChangedWithTheirTerms(const char* kind, int firstStep)
{
    for (int kill = 0, step = firstStep, stored = firstStep - 1; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker(kind, randomDelay(2500), step);
        const auto database = reopen();
        const int last = acknowledged.empty() ? step - 1 : acknowledged.back();
        const int found = storedStepOf(*database, Field::Keywords, stored, last);
        ASSERT_NE(found, -2) << "no step's keywords alone after step " << last;
        const auto list = GetTermLists(database.get())->GetListByName("Keywords");
        int latestTerm = -1;
        for (int term = 0; term < list->GetTermCount(); ++term) {
            for (int one = latestTerm + 1; one <= last + 1; ++one) {
                if (QString::fromStdString(list->GetTerm(term).text) == Work::batchLabel(one))
                    latestTerm = one;
            }
        }
        ASSERT_EQ(latestTerm, found) << "the list's latest term against the references' after step " << last;
        stored = found;
        step = std::max(last, found) + 1;
        ThrowOnError(database->Close());
    }
}

TEST_F(Kills, AChangeOfTextInManyComesWithItsTermsOrNotAtAll)
{
    createLibrary(library, 20'000);
    expectKeywordsChangedWithTheirTerms("changemany", 0);
}

// Change Text, each step finding the keywords that the references have and putting its own in their place.
TEST_F(Kills, TextReplacedInManyComesWithItsTermsOrNotAtAll)
{
    {
        CBasePtr<IDatabase> database;
        ThrowOnError(GetDatabaseService()->CreateDatabase(library.utf8(), database));
        std::string xml(RecordXml::kExportOpening);
        for (int i = 0; i < 20'000; ++i)
            AppendRecordXml(xml, MakeRecord({{Field::Title, L"Target " + std::to_wstring(i)},
                                             {Field::Keywords, Work::batchLabel(0).toStdWString()}}));
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(xml + std::string(RecordXml::kExportClosing), nullptr, added));
        ThrowOnError(database->Close());
    }
    expectKeywordsChangedWithTheirTerms("replacemany", 1);
}

// The Authors list updated from many references, which gathers far more terms than it holds, is numbered
// after the list that the step made first, in the transaction that enters its terms: however the worker is
// killed, the library opens with its lists in the order in which they were made, each once and whole, every
// field linked to a list that is there, and the Authors list holding each author of the references once or,
// before an update was stored, none.
TEST_F(Kills, AListNumberedAfterTheOthersKeepsItsPlaceAndItsTerms)
{
    // 13 authors to a reference, 260,000 terms gathered by each update, more than twice the list's 100,000.
    constexpr int kRecords = 20'000, kEach = 13, kAuthors = 100'000, kKeywords = 100;
    {
        CBasePtr<IDatabase> database;
        ThrowOnError(GetDatabaseService()->CreateDatabase(library.utf8(), database));
        std::string xml(RecordXml::kExportOpening);
        for (int r = 0; r < kRecords; ++r) {
            std::wstring authors;
            for (int a = 0; a < kEach; ++a)
                authors += L"Author " + std::to_wstring((r * kEach + a) % kAuthors) + L", A.\r";
            AppendRecordXml(xml, MakeRecord({{Field::Title, L"Target " + std::to_wstring(r)},
                                             {Field::Author, authors},
                                             {Field::Keywords, L"kw " + std::to_wstring(r % kKeywords)}}));
        }
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(xml + std::string(RecordXml::kExportClosing), nullptr, added));
        // Each update enters them all again.
        const auto authors = GetTermLists(database.get())->GetListByName("Authors");
        std::vector<int> every(authors->GetTermCount());
        std::iota(every.begin(), every.end(), 0);
        ThrowOnError(authors->DeleteTerms(every, nullptr));
        ThrowOnError(database->Close());
    }
    const auto namesIn = [](const Quillmark::ITermLists& lists) {
        std::vector<std::string> names;
        for (int i = 0; i < lists.GetListCount(); ++i)
            names.push_back(lists.GetListAt(i)->GetName());
        return names;
    };
    const std::vector<std::string> made = namesIn(*GetTermLists(reopen().get()));
    ASSERT_THAT(made, testing::ElementsAre("Authors", "Journals", "Keywords"));
    bool updated = false;
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("renumber", randomDelay(4000), step);
        const int last = acknowledged.empty() ? step - 1 : acknowledged.back();
        updated = updated || !acknowledged.empty();
        const auto database = reopen();
        const auto lists = GetTermLists(database.get());
        // A kill between the deletion of the step's list and its making leaves none.
        std::vector<std::string> expected = made;
        const auto later = lists->GetListByName(Work::kLaterList);
        if (later)
            expected.push_back(Work::kLaterList);
        ASSERT_EQ(namesIn(*lists), expected) << "after step " << last;
        // And one between its making and its term, an empty list.
        std::string term;
        if (later && later->GetTermCount() > 0) {
            ASSERT_EQ(later->GetTermCount(), 1);
            term = later->GetTerm(0).text;
            EXPECT_TRUE(term == Work::laterTerm(last).toStdString() ||
                        term == Work::laterTerm(last + 1).toStdString())
                << term << " after step " << last;
        }
        EXPECT_EQ(lists->GetListByName("Keywords")->GetTermCount(), kKeywords);

        const auto authors = lists->GetListByName("Authors");
        const int count = authors->GetTermCount();
        ASSERT_TRUE(count == kAuthors || (count == 0 && !updated)) << count << " authors after step " << last;
        std::set<std::string> texts;
        for (int i = 0; i < count; ++i)
            texts.insert(authors->GetTerm(i).text);
        ASSERT_EQ(texts.size(), std::size_t(count));
        for (int author = 0; author < count; author += 997)
            ASSERT_TRUE(texts.contains("Author " + std::to_string(author) + ", A.")) << author;

        // In the file: no term or link of a list that has gone, one list of each name, the author fields
        // linked to the Authors list, and each place kept for a list that is there.
        EXPECT_EQ(
            numberIn(library, "SELECT count(*) FROM term WHERE list NOT IN (SELECT row FROM term_list)"), 0);
        EXPECT_EQ(
            numberIn(library, "SELECT count(*) FROM term_link WHERE list NOT IN (SELECT row FROM term_list)"),
            0);
        EXPECT_EQ(numberIn(library, "SELECT count(*) - count(DISTINCT name) FROM term_list"), 0);
        EXPECT_EQ(numberIn(library,
                           "SELECT count(*) FROM term_link WHERE field IN (4, 14, 24, 57) AND list <> "
                           "(SELECT row FROM term_list WHERE name = 'Authors')"),
                  0);
        const std::int64_t authorsRow = numberIn(library, "SELECT row FROM term_list WHERE name = 'Authors'");
        if (last >= 0 && term == Work::laterTerm(last).toStdString()) {
            // It was numbered after the last step's list.
            EXPECT_GT(authorsRow, numberIn(library, "SELECT row FROM term_list WHERE name = 'Later'"));
        }
        const std::int64_t placesLeftOver =
            numberIn(library, "SELECT count(*) FROM property WHERE id = 1001 AND value NOT LIKE "
                              "(SELECT row FROM term_list WHERE name = 'Authors') || ':1'");
        EXPECT_EQ(placesLeftOver, 0) << "places of lists that have gone, or none for the Authors list";
        // A worker that updated the list cleared its temporary folder of the runs of terms of those before.
        if (!acknowledged.empty())
            expectNothingOfEarlierWorkersIn(temporary / ("quillmark-" + std::to_string(::geteuid())), false);
        ThrowOnError(database->Close());
        step = last + 1;
    }
}

TEST_F(Kills, ACompressedLibraryIsWholeOrNotThere)
{
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    const CPath archive = files / "Library.qmkx";
    int lastAcknowledged = -1;
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("compress", randomDelay(2500), step);
        if (!acknowledged.empty())
            lastAcknowledged = acknowledged.back();
        step = (acknowledged.empty() ? step : acknowledged.back() + 1) + 1;
        reopen();
        checkFolder();
        expectNothingHiddenInDataFolder();
        checkFolder(files, {"Library.qmkx"});
        // Each archive that the worker saved cleared the folder of what the workers before had left half
        // written, and each copy that it made the temporary folder of their copies.
        if (!acknowledged.empty())
            expectNothingOfEarlierWorkersIn(files);
        if (std::ranges::any_of(acknowledged, Work::compressesACopy))
            expectNothingOfEarlierWorkersIn(temporary / ("quillmark-" + std::to_string(::geteuid())), false);
        if (lastAcknowledged < 0)
            continue;

        // As Expand does it.
        const TemporaryFolder elsewhere;
        const CPath expanded = elsewhere / "Expanded.qmk";
        CZipReader reader;
        ASSERT_TRUE(reader.Open(archive));
        ASSERT_TRUE(CFileUtils::write(expanded, {}));
        ASSERT_TRUE(reader.Unzip(elsewhere / "Expanded.Data"));
        ASSERT_EQ(GetDatabaseExtension()->FinishExpandedLibrary(expanded.utf8(), nullptr), Status::Ok);
        EXPECT_EQ(integrityOf(expanded), "ok");
        CBasePtr<IDatabase> copy;
        ASSERT_EQ(GetDatabaseService()->OpenDatabase(expanded.utf8(), {}, nullptr, copy), Status::Ok);
        const Census census(*copy);
        for (int item = 0; item < Work::kBatch; ++item)
            EXPECT_EQ(census.count(Work::batchTitle(lastAcknowledged, item)), 1);
        ThrowOnError(copy->Close());
    }
}

TEST_F(Kills, ACopySavedInPlaceOfAnotherLeavesOneOrTheOther)
{
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    const CPath copy = files / "Copy.qmk";
    AlertScript alerts;
    int lastAcknowledged = -1;
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("copy", randomDelay(2500), step);
        if (!acknowledged.empty())
            lastAcknowledged = acknowledged.back();
        step = (acknowledged.empty() ? step : acknowledged.back() + 1) + 1;
        reopen();
        checkFolder();
        expectNothingHiddenInDataFolder();
        checkFolder(files, {"Copy.qmk", "Copy.qmk-wal", "Copy.qmk-shm", "Copy.Data"});
        // Each copy that the worker saved cleared the folder of what the workers before had left, but for a
        // former copy that is still needed.
        if (!acknowledged.empty())
            expectNothingOfEarlierWorkersIn(files);

        // A kill between moving the former copy aside and the new one in leaves neither in place, until
        // opening the copy puts the former back, and tells so. Every other round, while the copy is there,
        // the next copy saved comes first instead.
        const bool missing = !copy.exists();
        if (kill % 2 == 0 || missing || !(files / "Copy.Data").exists()) {
            FinishStoppedReplacement(copy);
            EXPECT_EQ(alerts.takeTexts().size(), missing && copy.exists() ? 1u : 0u);
            expectNothingHiddenIn(files);
        }
        if (lastAcknowledged < 0)
            continue;
        ASSERT_TRUE(copy.exists());
        CBasePtr<IDatabase> opened;
        ASSERT_EQ(GetDatabaseService()->OpenDatabase(copy.utf8(), {}, nullptr, opened), Status::Ok);
        EXPECT_EQ(integrityOf(copy), "ok");
        EXPECT_EQ(Census(*opened).count(Work::batchTitle(lastAcknowledged, 0)), 1);
        ThrowOnError(opened->Close());
        expectNothingHiddenInDataFolder(files / "Copy.Data");
    }
}

// A kill between moving the former copy aside and the new one in, and then other copies saved under the same
// name: the former copy stays where the kill left it, as it may be the only one, and the user is told once
// where it is, a library that opens.
TEST_F(Kills, AFormerCopyWhoseNameAnotherCopyTookIsKeptAndTold)
{
    QFile scope("/proc/sys/kernel/yama/ptrace_scope");
    if (::geteuid() != 0 && scope.open(QIODevice::ReadOnly) && scope.readAll().trimmed() != "0")
        GTEST_SKIP() << "strace may not attach to the worker, which isn't its child.";
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    const CPath copy = files / "Copy.qmk";
    createLibrary(copy, 0);
    // Between the moves the engine's files beside the former copy are deleted: the kill comes there, at the
    // deletion's first step in one of the copies that the worker saves, found and done by strace.
    const auto killedInCopy = [&](int copies) {
        return QStringList{"-f", "-qq",
                           "-o", "/dev/null",
                           "-P", (copy.qstring() + "-wal"),
                           "-e", "trace=unlink,unlinkat",
                           "-e", "inject=unlink,unlinkat:signal=SIGKILL:when=" + QString::number(copies)};
    };
    std::vector<int> acknowledged = killWorker("copy", milliseconds(60'000), 0, library, {}, killedInCopy(1));
    ASSERT_TRUE(acknowledged.empty());
    ASSERT_FALSE(copy.exists());
    const QStringList hidden = QDir(files.qstring()).entryList({".quillmark-*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(hidden.size(), 1);
    const CPath former = files / hidden[0].toStdString() / "former";
    ASSERT_TRUE((former / "Copy.qmk").exists() && (former / "Copy.Data").exists());

    // Two more copies under that name, the kill coming in the second.
    acknowledged = killWorker("copy", milliseconds(60'000), 1, library, {}, killedInCopy(2));
    EXPECT_EQ(acknowledged, std::vector{1});
    const QString output = QString::fromUtf8(lastOutput);
    EXPECT_EQ(output.count("told "), 1) << lastOutput.toStdString();
    const QString told = output.section("told ", 1).section('\n', 0, 0);
    EXPECT_TRUE(told.contains("The library \"Copy.qmk\" could not be put back")) << told.toStdString();
    EXPECT_TRUE(told.contains(former.qstring())) << told.toStdString();
    EXPECT_EQ(integrityOf(former / "Copy.qmk"), "ok");
}

// An older package converted into one that the user replaces, again and again: the new package is made whole
// beside it, its library converted, and takes the old one's place in one step, so that a kill at any moment
// leaves one of them there, whole. Where the old package, or its library, moved aside first, strace holds the
// worker just after that move, and the kill comes then.
TEST_F(Kills, APackageConvertedInPlaceOfAnotherLeavesOneOrTheOther)
{
    QFile scope("/proc/sys/kernel/yama/ptrace_scope");
    if (::geteuid() != 0 && scope.open(QIODevice::ReadOnly) && scope.readAll().trimmed() != "0")
        GTEST_SKIP() << "strace may not attach to the worker, which isn't its child.";
    createLibrary(library, 0);
    const CPath older = files / "Older.qmkp", converted = files / "Converted.qmkp",
                inIt = converted / "X.qmk";
    ASSERT_TRUE(CDir::create(older));
    createLibrary(older / "X.qmk", Work::kBatch);
    MakeFirstVersion(older / "X.qmk");
    // strace matches a rename by the name that it moves, and a swap of two items is no rename.
    const std::vector<int> acknowledged =
        killWorker("convertpackage", milliseconds(60'000), 0, library, {},
                   {"-f", "-qq", "-o", "/dev/null", "-P", converted.qstring(), "-P", inIt.qstring(), "-e",
                    "trace=rename", "-e", "inject=rename:delay_exit=60s:when=1"},
                   [&](const QByteArray& output) {
                       return output.contains("\nack 2\n") ||
                              (output.contains("\nack 0\n") && !converted.exists()) ||
                              (converted.exists() && !inIt.exists());
                   });
    ASSERT_TRUE(converted.is_directory()) << "after " << acknowledged.size() << " steps";
    CBasePtr<IDatabase> opened;
    ASSERT_EQ(GetDatabaseService()->OpenDatabase(inIt.utf8(), {}, nullptr, opened), Status::Ok);
    EXPECT_EQ(allOf(*opened)->GetCount(), Work::kBatch);
    ThrowOnError(opened->Close());
}

TEST_F(Kills, AnExpansionThatWasStoppedLeavesNothingHiddenOnceTheLibraryIsOpened)
{
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    const CPath archive = files / "Expand-.qmkx";
    {
        // Enough files that the expansion takes a while.
        const TemporaryFolder source;
        const CPath packed = source / "Packed.qmk";
        createLibrary(packed, Work::kBatch);
        ASSERT_TRUE(CDir::create(source / "Packed.Data/PDF"));
        for (int item = 0; item < 2000; ++item)
            ASSERT_TRUE(CFileUtils::write(source / ("Packed.Data/PDF/" + std::to_string(item) + ".pdf"),
                                          Work::paper(item).left(8192).toStdString()));
        CBasePtr<IDatabase> database;
        ThrowOnError(GetDatabaseService()->OpenDatabase(packed.utf8(), {}, nullptr, database));
        ThrowOnError(database->Flush());
        CZipWriter writer;
        writer.AddFileOrFolder(database->GetDataFolder());
        ASSERT_TRUE(writer.Save(archive));
        ThrowOnError(database->Close());
    }
    const AlertScript alerts;
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("expand", randomDelay(5000), step);
        step = (acknowledged.empty() ? step : acknowledged.back() + 1) + 1;
        reopen();
        checkFolder();

        FinishStoppedReplacement(files / "Expand.qmk"); // As opening a library in the folder does.
        expectNothingHiddenIn(files);
        // One that is there is whole.
        for (const QString& name : QDir(files.qstring()).entryList({"Expand-*.qmk"}, QDir::Files)) {
            CBasePtr<IDatabase> opened;
            ASSERT_EQ(
                GetDatabaseService()->OpenDatabase((files / name.toStdString()).utf8(), {}, nullptr, opened),
                Status::Ok);
            EXPECT_EQ(allOf(*opened)->GetCount(), Work::kBatch);
            ThrowOnError(opened->Close());
        }
    }
}

TEST_F(Kills, PdfsImportedFromAFolderComeWithTheirFiles)
{
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    std::set<int> acknowledged;
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> done = killWorker("pdfs", randomDelay(4000), step);
        acknowledged.insert(done.begin(), done.end());
        const int inHand = done.empty() ? step : done.back() + 1;
        step = inHand + 1;
        const auto database = reopen();
        const Census census(*database);
        for (int item = 0; item < Work::kBatch; ++item)
            storedUnanswered += census.inLibrary("<" + Work::pdfName(inHand, item) + ">");
        for (const auto& [title, count] : census.library)
            EXPECT_EQ(count, 1) << title;
        for (const int imported : acknowledged) {
            for (int item = 0; item < Work::kBatch; ++item)
                EXPECT_TRUE(census.inLibrary("<" + Work::pdfName(imported, item) + ">")) << imported;
        }
        expectEveryFileLinked(*database);
        checkFolder();
        expectNothingHiddenInDataFolder();
    }
}

TEST_F(Kills, ADocumentSavedInTheHostOpensOldOrNew)
{
    const CPath document = folder / "Paper.docx";
    constexpr int kParagraphs = 20'000;
    std::wstring text;
    for (int paragraph = 0; paragraph < kParagraphs; ++paragraph)
        text += L"Paragraph " + std::to_wstring(paragraph) + L" of a long thesis, written in haste.\r";
    {
        WordFixture word;
        word.save(word.add(text), document);
    }
    const auto save = [&](std::optional<milliseconds> delay) {
        QProcess host;
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        host.start(Platform::Folders::programs() + "/qmwrite",
                   {document.qstring(), "--save-as", document.qstring()});
        EXPECT_TRUE(host.waitForStarted());
        if (delay) {
            const Killer killer(host.processId(), *delay);
        }
        host.waitForFinished(-1);
        return host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0;
    };
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(save(std::nullopt));
    const int span = static_cast<int>(timer.elapsed()) + 100;

    for (int kill = 0; kill < plan.kills + 1; ++kill) {
        if (kill == 0 || save(randomDelay(span)))
            ++acknowledgedSteps;
        WordFixture word;
        const Word::DocumentPtr opened = word.open(document);
        EXPECT_NO_THROW(RangeOf(opened, L"Paragraph " + std::to_wstring(kParagraphs - 1) + L" of"));
        checkFolder({"Paper.docx"});
    }
}

// A PDF of the data folder, saved with notes again and again: every other kill comes as the new version is
// made, and once the library is opened nothing is left at the folder's top or beside the PDF.
TEST_F(Kills, APdfSavedWithNotesIsTheOldOrTheNewOneAndWhole)
{
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    const CPath data = folder / "Library.Data", paper = Work::notedPaper(data);
    ASSERT_TRUE(CDir::create(paper.get_item(CPath::item_parent)));
    ASSERT_TRUE(
        CFileUtils::write(paper, TestPdf{.pages = std::vector<std::string>(400, "A page of text")}.bytes()));
    for (int kill = 0, step = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged =
            kill % 2 == 0 ? killWorker("notes", randomDelay(2500), step)
                          : killWorker("notes", milliseconds(60'000), step, library,
                                       {data.utf8(), paper.get_item(CPath::item_parent).utf8()});
        // Read strictly, as a file cut short or mixed would not be.
        AnnotationFile::Contents contents;
        ASSERT_NO_THROW(contents = AnnotationFile::readBytes(ContentsOf(paper))) << "after kill " << kill;
        std::vector<QString> texts;
        for (const auto& page : contents.notes)
            for (const AnnotationFile::ReadNote& read : page)
                texts.push_back(read.note->string());
        std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
            return a.section(' ', 1).toInt() < b.section(' ', 1).toInt();
        });
        const int stored = static_cast<int>(texts.size());
        for (int earlier = 0; earlier < stored; ++earlier)
            ASSERT_EQ(texts[earlier], Work::noteText(earlier));
        const int lastAcknowledged = acknowledged.empty() ? step - 1 : acknowledged.back();
        EXPECT_TRUE(stored == lastAcknowledged + 1 || stored == lastAcknowledged + 2) << stored;
        storedUnanswered += stored == lastAcknowledged + 2;
        step = stored;
        ThrowOnError(reopen()->Close());
        checkFolder();
        expectNothingHiddenInDataFolder();
    }
}

// A library whose sync takes the other library's new versions of its files, killed at any moment: each file
// is the version before or the new one, whole, and once the library is opened nothing is left beside them.
TEST_F(Kills, FilesThatASyncReplacesAreTheOldOrTheNewOnesAndLeaveNothingBeside)
{
    const LoopbackSyncServer server;
    syncServer = server.address();
    createLibrary(library, 0);
    ASSERT_TRUE(CDir::create(files));
    {
        const auto database = reopen();
        std::string xml(RecordXml::kExportOpening);
        AppendRecordXml(xml, MakeRecord({{Field::Title, L"Paper"}}));
        CBasePtr<IRecordList> added;
        ThrowOnError(database->ImportRecords(xml + std::string(RecordXml::kExportClosing), nullptr, added));
        const RecordId id = added->GetRecordID(0);
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*database, collection));
        Quillmark::IPdfCollection::Edit edit;
        for (int file = 0; file < Work::kReplacedFiles; ++file) {
            const CPath paper = files / ("paper-" + std::to_string(file) + ".pdf");
            ASSERT_TRUE(CFileUtils::write(paper, Work::paper(0, Work::kReplacedSize).toStdString()));
            ThrowOnError(collection->AddLink({paper.utf8()}, true,
                                             {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
        }
        QMRecord record = RecordOf(id);
        record.SetField(Field::FileAttachments, Common::UTF8ToWide(edit.fieldText));
        StoreXML(*database, id, record, false);
        ASSERT_EQ(SyncWithAccount(*database).status, 0);
        ThrowOnError(database->Close());
    }
    createLibrary(Work::otherLibrary(files), 0);
    {
        const auto other = reopen(Work::otherLibrary(files));
        ASSERT_EQ(SyncWithAccount(*other).status, 0);
        ThrowOnError(other->Close());
    }

    const auto linksIn = [](IDatabase& database) {
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(database, collection));
        return collection->GetLinks(TextsOf(*allOf(database), Field::FileAttachments).at(0));
    };
    // Every other kill comes as soon as something is made beside the files or at the top of their folder.
    std::vector<std::string> watched = {(folder / "Library.Data").utf8()};
    {
        const auto database = reopen();
        for (const auto& link : linksIn(*database))
            watched.push_back(CPath(link.path).get_item(CPath::item_parent).utf8());
        ThrowOnError(database->Close());
    }

    for (int kill = 0, step = 1, lastDone = 0; kill < plan.kills; ++kill) {
        const std::vector<int> acknowledged = killWorker("replace", randomDelay(6000), step, library,
                                                         kill % 2 ? watched : std::vector<std::string>());
        if (!acknowledged.empty())
            lastDone = acknowledged.back();
        step = (acknowledged.empty() ? step : lastDone + 1) + 1;
        const auto database = reopen();
        const auto links = linksIn(*database);
        ASSERT_EQ(links.size(), static_cast<std::size_t>(Work::kReplacedFiles));
        for (const auto& link : links) {
            const std::string contents = ContentsOf(link.path);
            const int version = std::atoi(contents.substr(contents.rfind("%paper ") + 7).c_str());
            EXPECT_EQ(contents, Work::paper(version, Work::kReplacedSize).toStdString()) << link.link;
            EXPECT_GE(version, lastDone) << link.link << " after kill " << kill;
            EXPECT_LT(version, step) << link.link << " after kill " << kill;
            const CPath inFolder = CPath(link.path).get_item(CPath::item_parent);
            const QStringList besideIt =
                QDir(inFolder.qstring()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_EQ(besideIt.join(", ").toStdString(), CPath(link.path).get_item(CPath::item_name).utf8())
                << "after kill " << kill;
        }
        expectNothingHiddenIn(folder / "Library.Data");
        ThrowOnError(database->Close());
        checkFolder();
    }
}

TEST_F(Kills, SyncsOfTwoLibrariesKilledAtAnyMomentLoseNothingAndDoubleNothing)
{
    const LoopbackSyncServer server;
    syncServer = server.address();
    // Each library adds batches of its own and syncs them with the account, and each is killed in turn.
    struct Side {
        CPath library;
        int first, next;
        std::set<int> acknowledged;
    };
    constexpr int kOtherSteps = 100'000;
    std::array sides = {Side{library, 0, 0, {}}, Side{folder / "Other.qmk", kOtherSteps, kOtherSteps, {}}};
    for (const Side& side : sides)
        createLibrary(side.library, 0);
    const auto batchesOf = [](const Side& side) { return std::views::iota(side.first, side.next); };
    for (int kill = 0; kill < 2 * plan.kills; ++kill) {
        Side& side = sides[kill % 2];
        for (const int done : killWorker("sync", randomDelay(4000), side.next, side.library))
            side.acknowledged.insert(done);
        const Census census(*reopen(side.library));
        // The batch in hand when the kill came may be stored, whole.
        while (census.count(Work::batchTitle(side.next, 0)) > 0)
            ++side.next;
        for (const int done : batchesOf(side)) {
            for (int item = 0; item < Work::kBatch; ++item)
                ASSERT_EQ(census.count(Work::batchTitle(done, item)), 1) << "Batch " << done;
        }
        for (const int done : side.acknowledged)
            ASSERT_LT(done, side.next) << "Lost an acknowledged batch: " << done;
        // What came from the other library is there once at most.
        for (const auto& counts : {census.library, census.trash})
            for (const auto& [title, count] : counts)
                ASSERT_EQ(count, 1) << title << " after kill " << kill;
        checkFolder({"Other.qmk", "Other.qmk-wal", "Other.qmk-shm", "Other.Data"});
    }

    // A last sync of each, and of the first again, and a third library that takes everything from the
    // account: each holds every batch of both once.
    for (const Side* side : {&sides[0], &sides[1], &sides[0]}) {
        const auto database = reopen(side->library);
        ASSERT_EQ(SyncWithAccount(*database).status, 0);
        ThrowOnError(database->Close());
    }
    TestLibrary third("Third");
    ASSERT_EQ(SyncWithAccount(*third).status, 0);
    std::vector<CBasePtr<IDatabase>> libraries = {reopen(sides[0].library), reopen(sides[1].library),
                                                  third.database()};
    const std::size_t batches = sides[0].next - sides[0].first + sides[1].next - sides[1].first;
    for (const auto& each : libraries) {
        const Census census(*each);
        EXPECT_EQ(census.library.size() + census.trash.size(), batches * Work::kBatch);
        for (const Side& side : sides)
            for (const int done : batchesOf(side))
                for (int item = 0; item < Work::kBatch; ++item)
                    ASSERT_EQ(census.count(Work::batchTitle(done, item)), 1)
                        << "Batch " << done << " in " << each->GetPath();
    }
}

// The record files of a library, as the application writes them, indexed by qmindex, which is killed at
// random moments, and run again to its end: the index finds exactly what the files hold. Between the runs
// some files are written anew, some go and some come, and now and then the index is removed, so that the kill
// comes as one is made anew. There are enough files that the list of those indexed is written in parts.
TEST_F(Kills, AnIndexThatQmindexWasKilledMakingFindsWhatTheRecordFilesHoldOnceItHasRunAgain)
{
    constexpr int kFiles = 100'000, kRewritten = 2'000, kGoing = 500, kComing = 1'000, kGroups = 100;
    const CPath data = folder / "Library.Data";
    const QString records = (data / "SpotLight").qstring();
    ASSERT_TRUE(QDir().mkpath(records));
    const QString home = (folder / "home").qstring();
    const QString index = home + "/Quillmark/Index";
    std::map<int, int> writtenIn; // Each file's number, and the round that last wrote it.
    const auto fileOf = [&](int number) { return records + QString("/Library.%1.qmr").arg(number); };
    const auto write = [&](int number, int round) {
        QFile file(fileOf(number));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Platform::PropertyList::Write(
            QVariantMap{{"Contents", QString("everyone group%1 round%2").arg(number % kGroups).arg(round)},
                        {"DisplayName", QString("Record %1").arg(number)}}));
        writtenIn[number] = round;
    };
    for (int number = 1; number <= kFiles; ++number)
        write(number, 0);
    int next = kFiles + 1;
    const auto qmindex = [&](QProcess& process, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", home);
        process.setProcessEnvironment(environment);
        process.start(Platform::Folders::programs() + "/qmindex", arguments);
        EXPECT_TRUE(process.waitForStarted());
    };
    // The files that a find of the word lists, each once.
    const auto found = [&](const QString& word) {
        QProcess find;
        qmindex(find, {"find", "--all", word});
        EXPECT_TRUE(find.waitForFinished(120'000));
        std::multiset<QString> files;
        for (const QByteArray& line : find.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                files.insert(QString::fromUtf8(line.mid(line.indexOf('\t') + 1)));
        return files;
    };
    const auto holding = [&](const std::function<bool(int number, int round)>& holds) {
        std::multiset<QString> files;
        for (const auto& [number, round] : writtenIn)
            if (holds(number, round))
                files.insert(fileOf(number));
        return files;
    };

    int killedRuns = 0, killedAnew = 0;
    QElapsedTimer took;
    qint64 longestAnew = 0, longestAgain = 0;
    for (int kill = 0; kill < plan.kills; ++kill) {
        const int round = kill + 1;
        if (kill > 0) {
            std::vector<int> numbers;
            for (const int number : writtenIn | std::views::keys)
                numbers.push_back(number);
            std::ranges::shuffle(numbers, random);
            for (const int number : numbers | std::views::take(kRewritten))
                write(number, round);
            for (const int number : numbers | std::views::drop(kRewritten) | std::views::take(kGoing)) {
                ASSERT_TRUE(QFile::remove(fileOf(number)));
                writtenIn.erase(number);
            }
            for (int coming = 0; coming < kComing; ++coming)
                write(next++, round);
        }
        const bool anew = kill % 4 == 0;
        if (anew) {
            ASSERT_TRUE(QDir(index).removeRecursively());
        }
        {
            QProcess indexing;
            took.start();
            qmindex(indexing, {"index", data.qstring()});
            // Within the longest that a run of the kind has taken to its end; every other kill comes soon
            // after the list of what was indexed is begun beside, as the shards commit.
            qint64& longest = anew ? longestAnew : longestAgain;
            const milliseconds delay = randomDelay(static_cast<int>(std::max<qint64>(longest, 500)));
            const Killer killer =
                kill % 2 == 0
                    ? Killer(indexing.processId(), delay)
                    : Killer(
                          indexing.processId(), 2 * delay, {data.utf8()},
                          [](std::string_view name) { return name.starts_with(".qm-"); }, randomDelay(50));
            EXPECT_TRUE(indexing.waitForFinished(600'000));
            if (indexing.exitStatus() == QProcess::CrashExit) {
                ++killedRuns;
                killedAnew += anew;
            } else
                longest = std::max(longest, took.elapsed());
        }
        QProcess again;
        took.start();
        qmindex(again, {"index", data.qstring()});
        ASSERT_TRUE(again.waitForFinished(600'000));
        (anew ? longestAnew : longestAgain) = std::max(anew ? longestAnew : longestAgain, took.elapsed());
        ASSERT_EQ(again.exitCode(), 0)
            << again.readAllStandardError().toStdString() << " after kill " << kill;
        const int group = static_cast<int>(random() % kGroups);
        for (const auto& [word, holds] : std::vector<std::pair<QString, std::function<bool(int, int)>>>{
                 {"everyone", [](int, int) { return true; }},
                 {QString("round%1").arg(round), [&](int, int last) { return last == round; }},
                 {QString("group%1").arg(group),
                  [&](int number, int) { return number % kGroups == group; }}}) {
            const std::multiset<QString> listed = found(word), held = holding(holds);
            std::vector<QString> missing, more;
            std::ranges::set_difference(held, listed, std::back_inserter(missing));
            std::ranges::set_difference(listed, held, std::back_inserter(more));
            ASSERT_TRUE(missing.empty() && more.empty())
                << "After kill " << kill << ", a find of " << word.toStdString() << " lists " << listed.size()
                << " where " << held.size() << " files hold it: " << missing.size() << " missing, as "
                << (missing.empty() ? "" : missing.front().toStdString()) << ", and " << more.size()
                << " more, as " << (more.empty() ? "" : more.begin()->toStdString());
        }
        ++acknowledgedSteps; // The run again, to its end.
    }
    std::printf("%d of %d runs of qmindex killed, %d of them as the index was made anew; the longest runs to "
                "their ends %lld ms making it anew, %lld ms after changes\n",
                killedRuns, plan.kills, killedAnew, static_cast<long long>(longestAnew),
                static_cast<long long>(longestAgain));
}

// A library whose record files carry the metadata has its references retitled in the application, which is
// killed at random moments, every other one as it writes a record file, so that a stored change's file is
// still due. Each opening after a kill must bring every record file to its reference's title, whatever the
// kill left: qmindex then finds a retitled reference by its new word, and not by the one the change replaced.
TEST_F(Kills, RecordFilesThatAKillLeftOldAreWrittenAgainByTheNextOpening)
{
    constexpr int kRecords = 200;
    createLibrary(library, kRecords);
    std::vector<std::string> ids;
    std::vector<int> numbers;
    {
        const auto database = reopen();
        const auto all = allOf(*database);
        for (const RecordId& id : all->GetRecordIDs()) {
            ids.push_back(RecordIdToText(id));
            numbers.push_back(id.number);
        }
    }
    PreferenceDomain::application().setValue("SupportSpotlightPref", "0"); // Always.
    const CPath data = folder / "Library.Data";
    const QString records = (data / "SpotLight").qstring();
    const QString home = (folder / "home").qstring();
    const auto fileOf = [&](int target) { return records + QString("/Library.%1.qmr").arg(numbers[target]); };
    const auto titleIn = [](const QString& file) {
        QFile read(file);
        return read.open(QIODevice::ReadOnly)
                   ? Platform::PropertyList::Read(read.readAll()).toMap().value("Title").toString()
                   : QString();
    };
    // qmindex to its end, with an index of the test's own; what it printed. A find of nothing ends in 1.
    const auto qmindex = [&](const QStringList& arguments, int fine) {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", home);
        run.setProcessEnvironment(environment);
        run.start(Platform::Folders::programs() + "/qmindex", arguments);
        EXPECT_TRUE(run.waitForFinished(600'000));
        EXPECT_LE(run.exitCode(), fine) << run.readAllStandardError().toStdString();
        return QString::fromUtf8(run.readAllStandardOutput());
    };
    const auto find = [&](const QString& word) { return qmindex({"find", "--all", word}, 1); };
    const auto wordOf = [](int step) { return QString("retitled%1").arg(step); };

    int step = 0, killedAtAWrite = 0, killedAsItClosed = 0, rewrittenAfterAKill = 0;
    std::set<int> closedAt;
    std::map<int, int> replaced; // Of the last retitled reference, by its index: the step before, if any.
    std::vector<int> lastStep(kRecords, -1);
    for (int round = 0; round <= plan.kills; ++round) {
        // What the library holds: the step in hand when the kill came may be stored too.
        std::vector<QString> titles;
        {
            const auto database = reopen();
            for (int target = 0; target < kRecords; ++target) {
                RecordId id;
                ThrowOnError(database->GetRecordID(numbers[target], id));
                titles.push_back(QString::fromStdString(TextOf(id, Field::Title)));
                const int stored = titles.back().startsWith("retitled") ? titles.back().mid(8).toInt() : -1;
                if (stored == step && step % kRecords == target)
                    lastStep[target] = stored, ++step, ++storedUnanswered;
                ASSERT_EQ(stored, lastStep[target]) << "Reference " << target;
            }
        }
        const auto stale = [&] {
            std::vector<int> old;
            for (int target = 0; target < kRecords; ++target) {
                if (titleIn(fileOf(target)) != titles[target])
                    old.push_back(target);
            }
            return old;
        };
        rewrittenAfterAKill += round > 0 && !stale().empty();

        QProcess application;
        ASSERT_TRUE(startApplication(application));
        ASSERT_TRUE(QTest::qWaitFor([&] { return isServing(); }, 60'000));
        // The idle writer has had its time once the files are marked as carrying the metadata and they hold
        // the titles.
        const bool current = QTest::qWaitFor(
            [&] { return QFileInfo::exists(records + "/.full_info_spotlight") && stale().empty(); }, 60'000);
        if (!current) {
            application.kill();
            application.waitForFinished();
            const std::vector<int> old = stale();
            FAIL() << "After kill " << round << ", " << old.size() << " record files are old, as reference "
                   << old.front() << "'s: \"" << titleIn(fileOf(old.front())).toStdString()
                   << "\" where its title is \"" << titles[old.front()].toStdString() << "\"";
        }
        const int last = (step + kRecords - 1) % kRecords;
        if (step > 0) {
            qmindex({"index", data.qstring()}, 0);
            const QString file = fileOf(last);
            EXPECT_TRUE(find(titles[last]).contains(file)) << "After kill " << round;
            if (const auto before = replaced.find(last); before != replaced.end())
                EXPECT_FALSE(find(wordOf(before->second)).contains(file)) << "After kill " << round;
        }
        if (round == plan.kills) {
            application.kill();
            application.waitForFinished();
            break;
        }

        // Every other kill as a record file, or the mark beside them, is being written.
        const bool atAWrite = round % 2 == 1;
        const milliseconds delay = randomDelay(atAWrite ? 3000 : 1500);
        {
            const Killer killer =
                atAWrite ? Killer(
                               application.processId(), delay, {records.toStdString()},
                               [](std::string_view name) { return name.starts_with(".qm-"); }, randomDelay(5))
                         : Killer(application.processId(), delay);
            killedAtAWrite += atAWrite;
            while (!killer.hasKilled()) {
                // Now and then the library closes with files due and opens again, so that some kills come as
                // it closes.
                if (step % 16 == 15 && !closedAt.contains(step)) {
                    closedAt.insert(step);
                    const bool reopened = !qmscript({"close", "--document", "Library.qmk"}).isEmpty() &&
                                          !qmscript({"open", library.qstring()}).isEmpty();
                    ASSERT_TRUE(reopened || killer.hasKilled()) << "Step " << step << ": " << lastError;
                    killedAsItClosed += !reopened;
                    continue;
                }
                const int target = step % kRecords;
                const bool done = !qmscript({"write-field", "Title", "--recordId",
                                             QString::fromStdString(ids[target]), "--contents", wordOf(step)})
                                       .isEmpty();
                if (done) {
                    if (lastStep[target] >= 0)
                        replaced[target] = lastStep[target];
                    lastStep[target] = step++;
                    ++acknowledgedSteps;
                } else {
                    ASSERT_TRUE(killer.hasKilled()) << "Step " << step << " failed: " << lastError;
                }
            }
        }
        application.waitForFinished();
        EXPECT_EQ(application.exitStatus(), QProcess::CrashExit);
    }
    std::printf(
        "%d of %d kills as a record file was written, %d as the library closed or opened again; %d openings "
        "found record files to write again\n",
        killedAtAWrite, plan.kills, killedAsItClosed, rewrittenAfterAKill);
}

namespace {

// Two libraries of the account add references, each with a file, and sync them, and each of them and the
// server are killed in turn at random moments. After every kill the library holds each of its batches once,
// each reference with its one file, whole; once both have synced until nothing is left, they and the server
// hold the same references and files, by name, size and checksum, each once.
TEST_F(Kills, SyncsOfReferencesWithFilesKilledAtAnyMomentEndTheSameOnBothSidesAndOnline)
{
    LoopbackSyncServer server;
    syncServer = server.address();
    ASSERT_TRUE(CDir::create(files));
    struct Side {
        CPath library;
        int first, next;
        std::set<int> acknowledged;
    };
    constexpr int kOtherSteps = 100'000;
    std::array sides = {Side{library, 0, 0, {}}, Side{folder / "Other.qmk", kOtherSteps, kOtherSteps, {}}};
    for (const Side& side : sides)
        createLibrary(side.library, 0);
    const auto batchesOf = [](const Side& side) { return std::views::iota(side.first, side.next); };
    int serverKills = 0;
    for (int kill = 0; kill < plan.kills; ++kill) {
        Side& side = sides[kill % 2];
        // Every third time the server goes first, and the library syncs without it until it is killed too.
        const bool killsServer = kill % 3 == 2;
        const milliseconds delay = randomDelay(5000);
        std::optional<Killer> serverKiller;
        if (killsServer)
            serverKiller.emplace(server.processId(), randomDelay(static_cast<int>(delay.count()) + 1));
        for (const int done : killWorker("syncfiles", delay, side.next, side.library))
            side.acknowledged.insert(done);
        if (killsServer) {
            serverKiller.reset();
            server.restart();
            ++serverKills;
        }
        const auto database = reopen(side.library);
        const Census census(*database);
        while (census.count(Work::batchTitle(side.next, 0)) > 0)
            ++side.next;
        for (const int done : side.acknowledged)
            ASSERT_LT(done, side.next) << "Lost an acknowledged batch: " << done;
        for (const auto& counts : {census.library, census.trash})
            for (const auto& [title, count] : counts)
                ASSERT_EQ(count, 1) << title << " after kill " << kill;
        // Each reference of the library's own batches has its one file, whole; one of the other's that came
        // may wait for its file until the next sync.
        for (const auto& [title, attached] : FilesByTitle(*database)) {
            const int step = QString::fromStdString(title).section(' ', 1, 1).toInt();
            const bool own = (step >= kOtherSteps) == (side.first == kOtherSteps);
            ASSERT_EQ(attached.size(), own                ? 1u
                                       : attached.empty() ? 0u
                                                          : 1u)
                << title << " after kill " << kill;
            for (const OnlineStore::File& file : attached)
                EXPECT_EQ(file.size, Work::paper(step, Work::kSyncedFileSize).size()) << title;
        }
        expectEveryFileLinked(*database);
        for (const int done : batchesOf(side))
            for (int item = 0; item < Work::kBatch; ++item)
                ASSERT_EQ(census.count(Work::batchTitle(done, item)), 1) << "Batch " << done;
        ThrowOnError(database->Close());
    }

    // Both sync until each has nothing left to send or take in, which takes long after many kills.
    for (int round = 0; round < 2; ++round)
        for (const Side& side : sides) {
            const auto database = reopen(side.library);
            ASSERT_EQ(SyncWithAccount(*database, minutes(20)).status, 0);
            ThrowOnError(database->Close());
        }
    const OnlineStore online(server.data());
    const auto first = reopen(sides[0].library), second = reopen(sides[1].library);
    const auto each = FilesByTitle(*first);
    std::size_t batches = 0;
    for (const Side& side : sides)
        batches += static_cast<std::size_t>(side.next - side.first);
    EXPECT_EQ(each.size(), batches * Work::kBatch);
    EXPECT_EQ(FilesByTitle(*second), each);
    EXPECT_EQ(online.count("reference"), static_cast<int>(each.size()));
    EXPECT_EQ(online.files(), AllFiles(*first));
    std::set<std::string> owners;
    for (const OnlineStore::FileItem& item : online.fileItems())
        EXPECT_TRUE(owners.insert(item.owner).second) << item.file.name << " twice online";
    std::printf("%d kills of the server; %zu references with their files on both sides and online\n",
                serverKills, each.size());
}

// Of each reference of the library and its Trash, by its record's number: its title, where it is, and the
// GUID that the library has for it and the changes that it has yet to send.
struct Synced {
    std::string title;
    bool trashed = false;
    std::string guid;
    std::int64_t unsent = 0;
    std::int64_t state = 0;
};

std::map<std::int64_t, Synced> syncedOf(IDatabase& database)
{
    std::map<std::int64_t, Synced> synced;
    CBasePtr<IDatabase> trash;
    ThrowOnError(database.GetSecondaryDatabase(trash));
    for (IDatabase* each : {&database, trash.get()}) {
        const auto all = allOf(*each);
        const std::vector<RecordId> ids = IdsOf(*all);
        const std::vector<std::string> titles = TextsOf(*all, Field::Title);
        for (std::size_t at = 0; at < ids.size(); ++at)
            synced[ids[at].number] = {titles.at(at), each == trash.get(), {}, -1, 0};
    }
    sqlite3* connection = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(database.GetPath().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(connection, "SELECT record, guid, actions, state FROM sync_item WHERE kind = 1",
                           -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto found = synced.find(sqlite3_column_int64(statement, 0));
            if (found == synced.end())
                continue;
            const auto* guid = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            found->second.guid = guid ? guid : "";
            found->second.unsent = sqlite3_column_int64(statement, 2);
            found->second.state = sqlite3_column_int64(statement, 3);
        }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return synced;
}

// A library's first upload, of many of the sync's calls, and its later syncs after edits, moves to the Trash,
// deletions for good and more references, each of more than a call, are killed at random moments, while the
// server now and then spoils an answer: cut off, a fault, two references' answers swapped, or each refused.
// After each kill a sync to its end leaves no reference in conflict, those edited after an upload of theirs
// went unanswered among them; the server holds each of the library's references once, by the GUID that the
// library has for it, with its record's number, title and place, and none that it deleted; and a second sync
// sends nothing.
TEST_F(Kills, UploadsOfManyCallsKilledAtAnyMomentLeaveTheServerEachReferenceOnceByItsGuid)
{
    std::optional<LoopbackSyncServer> server;
    const std::array<const char*, 4> spoils = {"cut", "fault", "swap", "refuse"};
    int step = 0, firstUploads = 0, firstUploadsMidway = 0, firstUploadsUnstored = 0, firstUploadsTwoOut = 0,
        laterSyncs = 0, laterSyncsMidway = 0;
    std::size_t editedAfterUnanswered = 0;
    for (int kill = 0; kill < plan.kills; ++kill) {
        // Of every four kills, two come in a new library's first upload, each counted from another moment,
        // and two in its later syncs.
        const bool firstUpload = kill % 4 < 2;
        QStringList spoiling;
        if (random() % 2 == 0)
            spoiling = {"--spoil-after-writes",
                        QString::number(random() % (firstUpload ? Work::kUploaded / Work::kUploadCall : 8)),
                        "--spoil", spoils[random() % spoils.size()]};
        if (firstUpload) {
            server.reset();
            server.emplace(LoopbackSyncServer::Options{.arguments = spoiling});
            syncServer = server->address();
            for (const char* companion : {"Library.qmk", "Library.qmk-wal", "Library.qmk-shm"})
                (void)CFileUtils::remove(folder / companion);
            (void)CDir::remove(folder / "Library.Data");
            createLibrary(library, Work::kUploaded);
            step = (step / Work::kStepsOfALibrary + 1) * Work::kStepsOfALibrary;
        } else {
            server->restart(spoiling);
        }
        const std::vector<int> acknowledged =
            killWorker("upload", randomDelay(firstUpload ? 3000 : 4000), step);
        for (const QByteArray& line : lastOutput.split('\n'))
            if (line.startsWith("synced "))
                std::printf("  %s\n", line.constData());
        const int killedIn = acknowledged.empty() ? step : acknowledged.back() + 1;
        step = killedIn + 1;
        const bool inFirstUpload = Work::isFirstUpload(killedIn);

        const auto database = reopen();
        // Where the kill came in the upload: the references whose answers the library had stored, those named
        // for calls that had gone or were to go, and those that the server held. Past the first call of new
        // references and before the last, one batch is packed while a call is out and answers wait their
        // turn.
        const std::int64_t named = numberIn(
            library,
            "SELECT count(*) FROM sync_item WHERE kind = 1 AND guid IS NULL AND sent_guid IS NOT NULL");
        const std::int64_t stored =
            numberIn(library, "SELECT count(*) FROM sync_item WHERE kind = 1 AND guid IS NOT NULL");
        const int held = OnlineStore(server->data()).count("reference");
        // And the calls of the killed step's sync that had gone, as the worker told them, but the telling
        // that began the sending: in a first upload, those beyond the answers stored were under way.
        int callsGone = -1;
        for (const QByteArray& line : lastOutput.split('\n')) {
            if (line.startsWith("ack "))
                callsGone = -1;
            else if (line.startsWith("sending"))
                ++callsGone;
        }
        callsGone = std::max(callsGone, 0);
        const bool midway = named > 0 && (!inFirstUpload || stored >= Work::kUploadCall);
        const std::int64_t unanswered = callsGone - (stored + Work::kUploadCall - 1) / Work::kUploadCall;
        ++(inFirstUpload ? firstUploads : laterSyncs);
        (inFirstUpload ? firstUploadsMidway : laterSyncsMidway) += midway;
        firstUploadsUnstored += inFirstUpload && midway && held > stored;
        firstUploadsTwoOut += inFirstUpload && midway && unanswered >= 2;
        std::printf(
            "kill %d in step %d (%s%s): %lld answered, %lld named unanswered, %d online, %d calls gone\n",
            kill, killedIn, inFirstUpload ? "first upload" : "later sync",
            spoiling.isEmpty() ? "" : (", spoil " + spoiling.join(' ')).toUtf8().constData(),
            static_cast<long long>(stored), static_cast<long long>(named), held, callsGone);

        if (!spoiling.isEmpty())
            server->restart({});
        const Quillmark::SyncOutcome last = SyncWithAccount(*database, minutes(10));
        ASSERT_EQ(last.status, 0) << last.message << " after kill " << kill;
        // A reference edited after an upload of its changes went unanswered was changed here alone: what the
        // server holds of it, if anything, is what the library sent. No reference stands in conflict.
        std::size_t editedUnanswered = 0;
        for (const QByteArray& line : lastOutput.split('\n'))
            if (line.startsWith("edited unanswered"))
                for (const QByteArray& number : line.mid(17).split(' '))
                    editedUnanswered += !number.isEmpty();
        EXPECT_EQ(last.conflicts, 0) << "after kill " << kill;
        std::vector<std::string> wrong;
        std::printf("  %zu edited after unanswered uploads\n", editedUnanswered);
        editedAfterUnanswered += editedUnanswered;
        const std::map<std::int64_t, Synced> mine = syncedOf(*database);
        const std::map<std::string, OnlineStore::Reference> online = OnlineStore(server->data()).references();
        std::set<std::string> guids;
        for (const auto& [record, each] : mine) {
            const auto found = online.find(each.guid);
            const std::string of = "Reference " + std::to_string(record) + " (" + each.title + ")";
            if (!each.guid.empty() && !guids.insert(each.guid).second)
                wrong.push_back(of + " shares its GUID " + each.guid);
            else if (each.guid.empty() || each.unsent != 0 || each.state != 0)
                wrong.push_back(of + " is left to send: GUID '" + each.guid + "', changes " +
                                std::to_string(each.unsent) + ", state " + std::to_string(each.state));
            else if (found == online.end())
                wrong.push_back(of + " is not online as " + each.guid);
            else if (found->second.record != record || found->second.title != each.title ||
                     found->second.deleted != each.trashed)
                wrong.push_back(of + " is online as " + each.guid + " of record " +
                                std::to_string(found->second.record) + " (" + found->second.title + ")" +
                                (found->second.deleted ? " in the Trash" : ""));
        }
        for (const auto& [guid, reference] : online)
            if (!guids.contains(guid))
                wrong.push_back("Online " + guid + " of record " + std::to_string(reference.record) + " (" +
                                reference.title + ") is none of the library's");
        EXPECT_EQ(numberIn(library, "SELECT count(*) FROM sync_tombstone"), 0) << "after kill " << kill;
        std::string told;
        for (const std::string& each : wrong | std::views::take(10))
            told += "\n" + each;
        ASSERT_TRUE(wrong.empty()) << "After kill " << kill << ", " << wrong.size() << " wrong of "
                                   << mine.size() << " in the library and " << online.size()
                                   << " online:" << told;
        const Quillmark::SyncOutcome again = SyncWithAccount(*database);
        ASSERT_EQ(again.status, 0) << again.message << " after kill " << kill;
        EXPECT_EQ(again.sent, 0) << "after kill " << kill;
        ThrowOnError(database->Close());
        checkFolder();
    }
    std::printf(
        "%d of %d kills in first uploads came past the first call and before the last: %d of them with "
        "answers that the server had given unstored, %d with two calls or more gone unstored; %d of %d "
        "in later syncs with new references' calls under way; %zu references edited after unanswered "
        "uploads, none in conflict\n",
        firstUploadsMidway, firstUploads, firstUploadsUnstored, firstUploadsTwoOut, laterSyncsMidway,
        laterSyncs, editedAfterUnanswered);
}

} // namespace
