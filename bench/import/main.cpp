// Imports a RIS file of sample references, with duplicates checked and term lists updated. SQLite alone then
// stores the same records' bodies. Then a table of as many rows, and the same table with a title in every
// 500 that begins with a quotation mark that never ends, which the reader follows for a thousand lines.

#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "gateway/Accessors.h"
#include "services/IImportService.h"
#include "support/BareSqlite.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <QThreadPool>

#include <sys/resource.h>

using namespace Quillmark;

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void measureImport(Bench& bench, int count)
{
    const CPath file = bench.folder() / "Sample.ris";
    WriteSampleRis(file, count);
    const auto library = CreateSampleLibrary(bench.folder() / "Sample.qmk", 0);
    IImportExtension::Result result;
    const double milliseconds = MillisecondsOf([&] {
        ThrowOnError(GetImportExtension()->ImportFile({ImportOption::Ris, file.utf8()}, *library,
                                                      DuplicateHandling::Discard, nullptr, result));
    });
    ThrowOnError(result.imported->GetCount() + result.duplicateCount == count ? Status::Ok : Status::Failed);
    const double peak = peakMegabytes();

    // The library's checkpoint runs on the pool after the commit; SQLite alone doesn't share the disk with
    // it.
    QThreadPool::globalInstance()->waitForDone();
    const BareSqlite bare(library->GetPath());
    const double bareMs = MillisecondsOf([&] { bare.insert(bench.folder() / "Bare.sqlite"); });
    bench.report("import RIS", count, milliseconds, 8000, "ms", bareMs);
    // Within so many times what SQLite alone takes for the same rows in the same run.
    bench.report("import RIS, times SQLite alone", count, milliseconds / bareMs, count >= 1'000'000 ? 4 : 3,
                 "x");
    bench.report("peak memory", count, peak, 500, "MB");
}

// Milliseconds to import a table of `count` rows into a new library.
double importTable(Bench& bench, int count, bool strayQuotes, int run)
{
    const CPath file = bench.folder() / "Table.txt";
    std::string table = "Author\tTitle\tYear\tNotes\n";
    for (int row = 1; row <= count; ++row) {
        const std::string n = std::to_string(row);
        table += "Author " + n + ", A.\t" + (strayQuotes && row % 500 == 0 ? "\"" : "") + "Ice on lakes " +
                 n + "\t2020\tNotes of the reference " + n + "\n";
    }
    ThrowOnError(CFileUtils::write(file, table) ? Status::Ok : Status::WritePermission);
    const auto library = CreateSampleLibrary(
        bench.folder() / ("Table " + std::to_string(run) + (strayQuotes ? "s" : "") + ".qmk"), 0);
    QThreadPool::globalInstance()->waitForDone(); // So that no checkpoint of the run before shares the disk.
    IImportExtension::Result result;
    const double milliseconds = MillisecondsOf([&] {
        ThrowOnError(GetImportExtension()->ImportFile({ImportOption::TabDelimited, file.utf8()}, *library,
                                                      DuplicateHandling::ImportAll, nullptr, result));
    });
    ThrowOnError(result.imported->GetCount() == count ? Status::Ok : Status::Failed);
    return milliseconds;
}

// The middle of five runs of each, taken in turn.
void measureTable(Bench& bench, int count)
{
    constexpr int kRuns = 5;
    std::vector<double> plain, stray;
    for (int run = 0; run < kRuns; ++run) {
        plain.push_back(importTable(bench, count, false, run));
        stray.push_back(importTable(bench, count, true, run));
    }
    const double plainMs = Median(plain);
    bench.report("import a table", count, plainMs, Bench::kNoTarget, "ms");
    // The lines that a quotation went through are read once more at most, not once for each line.
    bench.report("a table with unended quotations, times without", count, Median(stray) / plainMs, 2, "x");
}

} // namespace

int main()
{
    Bench bench;
    measureImport(bench, Bench::references());
    measureTable(bench, Bench::references());
    return bench.exitCode();
}
