// The desktop's search over a library of 100,000 references (or QM_BENCH_REFERENCES): how long the window
// waits at most while the application writes the record files at idle, the library's pages not in memory, how
// long a close waits for them, how long qmindex takes to index them all, and how soon it answers a word, over
// its socket and from the command line.

#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/IndexEvents.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IDatabaseExtension.h"
#include "services/IRecordList.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

using namespace Platform;

namespace {

const int kRecords = Bench::references();
constexpr double kStallTargetMs = 16;
constexpr double kIndexTargetMs = 10'000;
constexpr double kFindTargetMs = 50;
constexpr double kCloseTargetMs = 500;
constexpr int kRuns = 7;

// Whether a qmindex that this process started is still running.
bool runsQmindex()
{
    const QString parent = QString::number(QCoreApplication::applicationPid());
    for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + process + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state parent ...
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (line.contains("(qmindex)") && rest.value(0) != "Z" && rest.value(1) == parent)
            return true;
    }
    return false;
}

// Its pages leave the page cache, as the work of other programs pushes them out: each read of a record then
// waits for the disk.
void leaveTheCache(const CPath& file)
{
    const int descriptor = ::open(file.utf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw std::runtime_error("The library could not be opened to leave the cache.");
    (void)::fdatasync(descriptor); // Only pages that are on the disk leave.
    (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
}

void runQmindex(const QStringList& arguments)
{
    QProcess process;
    process.start(Folders::programs() + "/qmindex", arguments);
    if (!process.waitForFinished(600'000) || process.exitCode() != 0)
        throw std::runtime_error("qmindex " + arguments.join(' ').toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const CPath large = bench.folder() / "Large.qmk";
    ThrowOnError(CreateSampleLibrary(large, kRecords)->Close());
    leaveTheCache(large);
    const QApplication application(argc, argv);
    SetUpLook();
    PreferenceDomain::application().setValue("SupportSpotlightPref", "0");
    QMApplicationDelegate delegate(CreateFeatures());

    const QString records = (bench.folder() / "Large.Data" / "SpotLight").qstring();
    QElapsedTimer writing;
    writing.start();
    if (!delegate.launch({large}))
        throw std::runtime_error("The library did not open.");
    // From when the window is there and has had a second for itself: its first paints are not the upkeep's.
    if (!QTest::qWaitForWindowExposed(QMDocumentController::shared().frontDocument()->window()))
        throw std::runtime_error("The window did not show.");
    QTest::qWait(1000);
    const auto built = [&] { return QFileInfo::exists(records + "/.full_info_spotlight"); };
    const double stall = LongestStallUntil(built);
    bench.report("write the record files at idle", kRecords, double(writing.elapsed()), Bench::kNoTarget,
                 "ms");
    bench.report("write the record files at idle, the longest stall", kRecords, stall, kStallTargetMs, "ms");

    // A tenth of the references changed at once: their files are written anew.
    CBasePtr<OVServices::IRecordList> all;
    ThrowOnError(QMDocumentController::shared().frontDocument()->getUserDatabase()->GetAllRecords(all));
    ThrowOnError(GetDatabaseExtension()->SetField(*all->CopyRange(0, kRecords / 10), Field::Label, "changed",
                                                  nullptr));
    const double changes = LongestStallUntil([] { return !CIdleTaskManager::shared().hasWork(); });
    // Such a change gives the groups and the engine idle work of their own, which stalls by itself: the same
    // change without record files comes next, to compare with.
    bench.report("rewrite the record files of a tenth, changed at once, the longest stall", kRecords, changes,
                 Bench::kNoTarget, "ms");
    // Another tenth changed, and the library closed a second later, as their files are written.
    ThrowOnError(GetDatabaseExtension()->SetField(*all->CopyRange(kRecords / 5, kRecords / 10), Field::Label,
                                                  "changed again", nullptr));
    QTest::qWait(1000);
    QMDocumentController& documents = QMDocumentController::shared();
    QElapsedTimer closing;
    closing.start();
    documents.closeAllDocuments();
    bench.report("rewrite the record files of a tenth, close the library meanwhile", kRecords,
                 double(closing.elapsed()), kCloseTargetMs, "ms");
    PreferenceDomain::application().setValue("SupportSpotlightPref", "1");
    ILibraryWindow* library = documents.openLibrary(large);
    if (!library || !QTest::qWaitForWindowExposed(library->window()))
        throw std::runtime_error("The library did not open again.");
    QTest::qWait(1000);
    ThrowOnError(library->getUserDatabase()->GetAllRecords(all));
    ThrowOnError(GetDatabaseExtension()->SetField(*all->CopyRange(kRecords / 10, kRecords / 10), Field::Label,
                                                  "changed", nullptr));
    bench.report("the same change without record files, the longest stall", kRecords,
                 LongestStallUntil([] { return !CIdleTaskManager::shared().hasWork(); }), Bench::kNoTarget,
                 "ms");

    // The application indexes the files as it writes them: once its runs have ended, an index elsewhere is
    // made anew.
    while (runsQmindex())
        QThread::msleep(200);
    qputenv("XDG_DATA_HOME", (bench.folder() / "elsewhere").qstring().toUtf8());
    bench.time("qmindex: index every record file", kRecords, kIndexTargetMs,
               [&] { runQmindex({"index", records}); });
    bench.time("qmindex: look at them again, none changed", kRecords, Bench::kNoTarget,
               [&] { runQmindex({"index", records}); });

    QProcess server;
    server.start(Folders::programs() + "/qmindex", {"serve"});
    std::shared_ptr<EventConnection> index;
    QElapsedTimer waiting;
    waiting.start();
    while (!(index = EventEndpoint::shared().connectTo(Index::kIndexProgram)) && waiting.elapsed() < 10'000)
        QThread::msleep(20);
    if (!index)
        throw std::runtime_error("qmindex serve did not answer.");
    for (const auto& [rank, name] : {std::pair{1000, "a rarer word"}, {0, "the commonest word"}}) {
        const std::string word = Common::ToUTF8(SampleWord(rank));
        std::size_t hits = 0;
        bench.timeMedian(
            std::string("qmindex: find ") + name + " over its socket", kRecords, kFindTargetMs, kRuns, [&] {
                EventValue parameters;
                parameters.set(Index::kText, word);
                const EventReply reply = index->call({Index::kIndexEventClass, Index::kFind, parameters});
                if (!reply.ok())
                    throw std::runtime_error(reply.message);
                hits = reply.value[Index::kHits].valueOr(EventValue::List()).size();
            });
        std::printf("  \"%s\": the first %zu hits\n", word.c_str(), hits);
        bench.timeMedian(std::string("qmindex: find ") + name + " from the command line", kRecords,
                         kFindTargetMs, kRuns, [&] { runQmindex({"find", QString::fromStdString(word)}); });
    }
    server.kill();
    server.waitForFinished();

    // And another tenth changed, and the library closed a second later: what a close waits for of the
    // library's own, to compare with the close with record files. Last, so that what it leaves to write
    // doesn't fall on the rows above.
    ThrowOnError(GetDatabaseExtension()->SetField(*all->CopyRange(3 * (kRecords / 10), kRecords / 10),
                                                  Field::Label, "changed again", nullptr));
    QTest::qWait(1000);
    closing.restart();
    documents.closeAllDocuments();
    bench.report("the same change without record files, close the library meanwhile", kRecords,
                 double(closing.elapsed()), Bench::kNoTarget, "ms");
    return bench.exitCode();
}
