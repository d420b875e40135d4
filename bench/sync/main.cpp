// A library's sync with the sync server on this machine, at 100,000 references unless QM_BENCH_REFERENCES
// says otherwise: the first upload of them all, with the memory it takes and the longest time that the
// window would wait meanwhile, and the server's own time of it; then a sync with nothing to do and one that
// sends one changed reference.
// At 10,000 references or fewer, also the first upload of a library with a PDF to every twentieth, against
// the server's own time for it and the time that the PDFs' bytes take through a loopback connection.

#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/record/QMRecord.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IIdleService.h"
#include "services/IParsedRecord.h"
#include "services/IPdfCollection.h"
#include "services/IRecordList.h"
#include "services/IRecordParser.h"
#include "services/ISyncService.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "support/TestPdf.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/WaitingObserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <thread>

#include <stdexcept>

using namespace OVServices;
using namespace Quillmark;

namespace {

constexpr int kRuns = 5;
constexpr int kReferencesToAPdf = 20;
constexpr int kPdfPages = 20;
constexpr std::size_t kPageText = 2000;

// Syncs, and gives the longest time that the event loop went without a turn meanwhile.
double Sync(IDatabase& library)
{
    auto observer = CreateInstance<WaitingObserver>();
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

// What the server has spent answering so far, in milliseconds; curl asks.
double ServerMilliseconds(const LoopbackSyncServer& server)
{
    QProcess curl;
    curl.start("curl", {"-s", "-X", "POST", "-H", "Content-Type: text/xml", "--data",
                        "<request><fn name=\"Diagnostics.getServerTime\"><list/></fn></request>",
                        QString::fromStdString(server.clientAddress())});
    curl.waitForFinished(30000);
    const QByteArray reply = curl.readAllStandardOutput();
    const qsizetype at = reply.indexOf("name=\"microseconds\">");
    if (at < 0)
        throw std::runtime_error("the sync server did not say its time");
    return reply.mid(at + 20).split('<').front().toLongLong() / 1000.0;
}

// The time that so many bytes take from one socket to another on this machine.
double LoopbackMilliseconds(qint64 bytes)
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        throw std::runtime_error("cannot listen on the loopback");
    const quint16 port = listener.serverPort();
    QElapsedTimer timer;
    timer.start();
    std::thread sender([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected();
        const QByteArray block(1 << 20, 'x');
        for (qint64 sent = 0; sent < bytes; sent += block.size()) {
            socket.write(block);
            socket.waitForBytesWritten(-1);
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected();
    });
    listener.waitForNewConnection(30000);
    QTcpSocket* received = listener.nextPendingConnection();
    qint64 read = 0;
    while (received && read < bytes && received->waitForReadyRead(30000))
        read += received->readAll().size();
    sender.join();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A PDF of its own to every so many references, as the user attaches them.
qint64 AttachPdfs(IDatabase& library, const CPath& folder)
{
    CBasePtr<IRecordList> all;
    ThrowOnError(library.GetAllRecords(all));
    CBasePtr<Quillmark::IPdfCollection> collection;
    ThrowOnError(GetDatabaseExtension()->GetPdfCollection(library, collection));
    qint64 bytes = 0;
    for (long index = 0; index < all->GetCount(); index += kReferencesToAPdf) {
        const CPath file = folder / ("paper-" + std::to_string(index) + ".pdf");
        const std::string pdf =
            TestPdf{.pages = std::vector<std::string>(kPdfPages, "Page of paper " + std::to_string(index) +
                                                                     "\n" + std::string(kPageText, 'x'))}
                .bytes();
        if (!CFileUtils::write(file, pdf))
            throw std::runtime_error("cannot write a PDF");
        bytes += static_cast<qint64>(pdf.size());
        const RecordId id = all->GetRecordID(index);
        QMRecord record;
        LoadXML(id, record);
        Quillmark::IPdfCollection::Edit edit{Common::ToUTF8(record.GetField(Field::FileAttachments).text())};
        ThrowOnError(
            collection->AddLink({file.utf8()}, true, {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
        record.SetField(Field::FileAttachments, Common::UTF8ToWide(edit.fieldText));
        StoreXML(library, id, record, false);
    }
    return bytes;
}

} // namespace

QElapsedTimer gSinceIdleWork;

// Runs the engine's idle work whenever it has some, between turns of the loop, as the application does.
void DriveIdleWork()
{
    static const auto run = [] {
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            gSinceIdleWork.restart();
            if (GetIdleService()->OnIdle())
                DriveIdleWork();
        });
    };
    GetIdleService()->SetWakeCallback(run);
    run();
}

int main(int argc, char** argv)
{
    Bench bench;
    QCoreApplication application(argc, argv);
    const int references = Bench::references();
    LoopbackSyncServer server;
    // Asked before the library is made, so that the question is long answered when the upload begins.
    const double serverBefore = ServerMilliseconds(server);
    CBasePtr<IDatabase> library = CreateSampleLibrary(bench.folder() / "Sample.qmk", references);
    DriveIdleWork();

    ResetPeakMemory();
    const double before = ResidentMegabytes();
    double stall = 0;
    bench.time("first upload of every reference", references, 60000, [&] { stall = Sync(*library); });
    bench.report("  the server's own time", references, ServerMilliseconds(server) - serverBefore,
                 Bench::kNoTarget, "ms");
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

    if (references <= 10000) {
        // Another account on a server of its own.
        const LoopbackSyncServer pdfServer;
        CBasePtr<IDatabase> papers = CreateSampleLibrary(bench.folder() / "Papers.qmk", references);
        const CPath files = bench.folder() / "pdfs";
        if (!CDir::create(files))
            throw std::runtime_error("cannot make the folder of the PDFs");
        const qint64 bytes = AttachPdfs(*papers, files);
        // The files were attached long before: the library has read them, in its idle work, when that has
        // rested a second.
        gSinceIdleWork.start();
        while (gSinceIdleWork.elapsed() < 1000)
            QTest::qWait(100);
        const double transfer = LoopbackMilliseconds(bytes);
        const double serverBefore = ServerMilliseconds(pdfServer);
        const double upload = MillisecondsOf([&] { Sync(*papers); });
        const double server = ServerMilliseconds(pdfServer) - serverBefore;
        const int pdfs = (references + kReferencesToAPdf - 1) / kReferencesToAPdf;
        bench.report("first upload with " + std::to_string(pdfs) + " PDFs: the server's own time", references,
                     server, Bench::kNoTarget, "ms");
        bench.report("first upload with " + std::to_string(pdfs) + " PDFs: their bytes through the loopback",
                     references, transfer, Bench::kNoTarget, "ms");
        bench.report("first upload with " + std::to_string(pdfs) + " PDFs", references, upload,
                     1.5 * server + transfer, "ms");
        ThrowOnError(papers->Close());
    }
    return bench.exitCode();
}
