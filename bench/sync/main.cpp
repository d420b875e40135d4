// A library's sync with the sync server on this machine, at 100,000 references unless QM_BENCH_REFERENCES
// says otherwise: the first upload of them all, with the memory it takes and the longest time that the
// window would wait meanwhile; then a sync with nothing to do and one that sends one changed reference.

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IParsedRecord.h"
#include "services/IRecordList.h"
#include "services/IRecordParser.h"
#include "services/ISyncService.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "support/sync/LoopbackSyncServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace OVServices;
using namespace Quillmark;

namespace {

constexpr int kRuns = 5;

class Observer final : public CBaseObject<ISyncObserver> {
public:
    void OnSyncProgress(const char*, long, long) override {}
    int AskBackup() override { return 7; }
    void OnSyncFinished(const SyncOutcome& finished) override
    {
        outcome = finished;
        done = true;
    }

    SyncOutcome outcome;
    bool done = false;
};

// Syncs, and gives the longest time that the event loop went without a turn meanwhile.
double Sync(IDatabase& library)
{
    auto observer = CreateInstance<Observer>();
    CBasePtr<ISyncRun> run;
    ThrowOnError(GetSyncService()->StartSync(
        library, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, observer, run));
    // A timer that would fire at once, whenever the loop turns: the longest gap is the longest wait.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    double longest = 0;
    QEventLoop loop;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, static_cast<double>(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
        if (observer->done)
            loop.quit();
    });
    probe.start(1);
    loop.exec();
    if (observer->outcome.status != 0)
        throw std::runtime_error("the sync failed with status " + std::to_string(observer->outcome.status) +
                                 ": " + observer->outcome.message);
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    QCoreApplication application(argc, argv);
    const int references = Bench::references();
    LoopbackSyncServer server;
    CBasePtr<IDatabase> library = CreateSampleLibrary(bench.folder() / "Sample.qmk", references);

    ResetPeakMemory();
    const double before = ResidentMegabytes();
    double stall = 0;
    bench.time("first upload of every reference", references, 60000, [&] { stall = Sync(*library); });
    bench.report("memory that the first upload took", references, PeakResidentMegabytes() - before, 300,
                 "MB");
    bench.report("longest wait of the window during it", references, stall, 50, "ms");

    bench.timeMedian("a sync with nothing to do", references, 100, kRuns, [&] { Sync(*library); });

    CBasePtr<IRecordList> all;
    ThrowOnError(library->GetAllRecords(all));
    int changes = 0;
    CBasePtr<IRecordParser> parser = GetRecordParser();
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        CBasePtr<IParsedRecord> record;
        ThrowOnError(parser->GetRecord(all->GetRecordID(run), record));
        ThrowOnError(record->SetField(Field::Title, "Changed " + std::to_string(++changes)));
        RecordId saved;
        ThrowOnError(record->Save(false, saved));
        times.push_back(MillisecondsOf([&] { Sync(*library); }));
    }
    std::ranges::sort(times);
    bench.report("a sync that sends one changed reference", 1, times[kRuns / 2], 300, "ms");
    ThrowOnError(library->Close());
    return bench.exitCode();
}
