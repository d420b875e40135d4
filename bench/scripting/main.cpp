// `qmscript import` of 100,000 RIS records (or QM_BENCH_REFERENCES) from standard input, into an empty
// library of the real application, off screen; then its quit, just after the import and once the library is
// opened again; then a bibliography of them all, to a file and to the clipboard. The memory is the most that
// each process held.

#include "foundation/failure/StatusError.h"
#include "platform/Folders.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <filesystem>
#include <fstream>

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

// One id to a line, as qmscript reads them from standard input.
CPath idsFrom(const CPath& answer)
{
    QFile file(answer.qstring());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The import's answer can't be read.");
    const CPath ids = answer.get_item(CPath::item_parent) / "Ids.txt";
    QFile lines(ids.qstring());
    if (!lines.open(QIODevice::WriteOnly))
        throw std::runtime_error("The ids can't be written.");
    for (const QJsonValue id : QJsonDocument::fromJson(file.readAll()).array())
        lines.write(id.toString().toUtf8() + '\n');
    return ids;
}

// The most that the application held while it wrote, above what it held before.
double peakAbove(qint64 application, const std::function<void()>& action)
{
    const double before = ResidentMegabytes(application);
    std::ofstream("/proc/" + std::to_string(application) + "/clear_refs") << "5";
    action();
    return PeakResidentMegabytes(application) - before;
}

// Of every record, to the clipboard and to a file. On the clipboard it is formatted once, and each type
// written as it is pasted: it takes the time of the file, and holds none of the text whole.
void measureBibliography(Bench& bench, qint64 application, const CPath& ids)
{
    const CPath file = ids.get_item(CPath::item_parent) / "Bibliography.rtf";
    double toFile = 0, toClipboard = 0;
    bool written = false, copied = false;
    const double fileMemory = peakAbove(application, [&] {
        toFile =
            MillisecondsOf([&] { written = script({"bibliography", "-", "--file", file.qstring()}, ids); });
    });
    const double clipboardMemory = peakAbove(application, [&] {
        toClipboard = MillisecondsOf([&] { copied = script({"bibliography", "-"}, ids); });
    });
    if (!written || !copied || std::filesystem::file_size(file.native()) < 100u * kRecords)
        throw std::runtime_error("The bibliography was not written.");
    bench.report("qmscript bibliography to a file", kRecords, toFile, Bench::kNoTarget, "ms");
    bench.report("qmscript bibliography to the clipboard", kRecords, toClipboard, Bench::kNoTarget, "ms");
    bench.report("  times the file's", kRecords, toClipboard / toFile, 1.5, "x");
    bench.report("qmscript bibliography to a file, app's added peak", kRecords, fileMemory, Bench::kNoTarget,
                 "MB");
    bench.report("  to the clipboard, app's added peak", kRecords, clipboardMemory, 150, "MB");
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

    application.start(Platform::Folders::programs() + "/quillmark", {library.qstring()});
    waitForLibrary(bench.folder(), "Empty.qmk");
    measureBibliography(bench, application.processId(), idsFrom(answer));
    quit();
    return bench.exitCode();
}
