// Imports a RIS file of sample references, with duplicates checked and term lists updated. SQLite alone then
// stores the same records' bodies.

#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IImportService.h"
#include "support/BareSqlite.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <sys/resource.h>

using namespace Quillmark;

namespace {

constexpr std::pair<const char*, Field> kTags[] = {
    {"AU", Field::Author},         {"PY", Field::Year},   {"TI", Field::Title},
    {"T2", Field::SecondaryTitle}, {"VL", Field::Volume}, {"IS", Field::Number},
    {"SP", Field::Pages},          {"DO", Field::Doi},    {"KW", Field::Keywords},
    {"AB", Field::Abstract},       {"N1", Field::Notes},  {"UR", Field::Url},
    {"AD", Field::AuthorAddress},
};

void writeRis(const CPath& path, int count)
{
    CFileReplacement file(path);
    for (int index = 0; index < count; ++index) {
        const QMRecord record = SampleRecord(index);
        std::string text = "TY  - JOUR\r\n";
        for (const auto& [tag, field] : kTags) {
            for (const std::wstring_view line : Common::NonEmptyLines(record.GetField(field).text()))
                text.append(tag).append("  - ").append(Common::ToUTF8(line)).append("\r\n");
        }
        file.write(text + "ER  - \r\n\r\n");
    }
    ThrowOnError(file.commit() ? Status::Ok : Status::WritePermission);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void measureImport(Bench& bench, int count)
{
    const CPath file = bench.folder() / "Sample.ris";
    writeRis(file, count);
    const auto library = CreateSampleLibrary(bench.folder() / "Sample.qmk", 0);
    IImportExtension::Result result;
    const double milliseconds = MillisecondsOf([&] {
        ThrowOnError(GetImportExtension()->ImportFile({ImportOption::Ris, file.utf8()}, *library,
                                                      DuplicateHandling::Discard, nullptr, result));
    });
    ThrowOnError(result.imported->GetCount() + result.duplicateCount == count ? Status::Ok : Status::Failed);
    const double peak = peakMegabytes();

    const BareSqlite bare(library->GetPath());
    const double bareMs = MillisecondsOf([&] { bare.insert(bench.folder() / "Bare.sqlite"); });
    bench.report("import RIS", count, milliseconds, 8000, "ms", bareMs);
    // Within so many times what SQLite alone takes for the same rows in the same run.
    bench.report("import RIS, times SQLite alone", count, milliseconds / bareMs, count >= 1'000'000 ? 4 : 3,
                 "x");
    bench.report("peak memory", count, peak, 500, "MB");
}

} // namespace

int main()
{
    Bench bench;
    measureImport(bench, Bench::references());
    return bench.exitCode();
}
