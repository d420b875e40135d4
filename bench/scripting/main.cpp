// `qmscript import` of 100,000 RIS records (or QM_BENCH_REFERENCES) from standard input, into an empty
// library of the real application, off screen; then its quit, just after the import and once the library is
// opened again. The memory is the most that each process held.

#include "foundation/failure/StatusError.h"
#include "platform/Folders.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>

namespace {

const int kRecords = Bench::references();

QString qmscript()
{
    return Platform::Folders::programs() + "/qmscript";
}

// Its answer, printed to the file. What it says of a failure is passed on, unless it is only asked whether
// the application has started.
bool script(const QStringList& arguments, const CPath& input = {}, const CPath& output = {},
            bool quietly = false)
{
    QProcess process;
    if (!quietly)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!input.empty())
        process.setStandardInputFile(input.qstring());
    if (!output.empty())
        process.setStandardOutputFile(output.qstring());
    process.start(qmscript(), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void waitForLibrary(const CPath& folder, const QString& name)
{
    const CPath answer = folder / "Documents.json";
    for (int attempt = 0; attempt < 600; ++attempt) {
        QThread::msleep(100);
        QFile file(answer.qstring());
        if (script({"documents"}, {}, answer, true) && file.open(QIODevice::ReadOnly) &&
            file.readAll().contains(name.toUtf8()))
            return;
    }
    throw std::runtime_error("The application did not open the library.");
}

int idsIn(const CPath& answer)
{
    QFile file(answer.qstring());
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count("<RecordID")) : 0;
}

double childrensPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QCoreApplication program(argc, argv);
    const CPath ris = bench.folder() / "Sample.ris";
    WriteSampleRis(ris, kRecords);
    const CPath library = bench.folder() / "Empty.qmk";
    ThrowOnError(CreateSampleLibrary(library, 0)->Close());

    QProcess application;
    application.start(Platform::Folders::programs() + "/quillmark", {library.qstring()});
    waitForLibrary(bench.folder(), "Empty.qmk");

    const CPath answer = bench.folder() / "Answer.json";
    bool imported = false;
    bench.time("qmscript import RIS from standard input", kRecords, Bench::kNoTarget,
               [&] { imported = script({"import", "-", "--document", "Empty.qmk"}, ris, answer); });
    const double qmscriptPeak = childrensPeakMegabytes();
    // What the window does with the new records counts too.
    waitForLibrary(bench.folder(), "Empty.qmk");
    bench.report("qmscript import, peak memory of the application", kRecords,
                 PeakResidentMegabytes(application.processId()), 300, "MB");
    bench.report("qmscript import, peak memory of qmscript", kRecords, qmscriptPeak, Bench::kNoTarget, "MB");

    // From the request to the application's end, as its parent sees it. Just after the import, the quit
    // waits for the import's log to be put into the library's file, which leaves the file whole.
    const auto quit = [&] {
        script({"quit"});
        application.waitForFinished(-1);
    };
    bench.time("qmscript quit, just after the import", kRecords, Bench::kNoTarget, quit);
    if (!imported || idsIn(answer) != kRecords)
        throw std::runtime_error("The import did not answer with every record's id.");

    application.start(Platform::Folders::programs() + "/quillmark", {library.qstring()});
    waitForLibrary(bench.folder(), "Empty.qmk");
    bench.time("qmscript quit, opened again, nothing pending", kRecords, 200, quit);
    return bench.exitCode();
}
