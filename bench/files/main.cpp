// A library of 20,000 attachments compressed and expanded as the File menu does it, each beside zip or unzip
// of the same files, which it must stay within twice of.

#include "desktop/files/CompressedLibrary.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <QApplication>
#include <QProcess>

#include <random>

namespace {

// Fills a sample library's data folder with made-up PDFs, then times the packing of the library
// into an archive and the expansion of that archive. The plain tool runs before each, and double
// its time becomes the target, so the limits follow the speed of the machine. The compression must
// come first, as both unzip and the expansion read the archive it writes.
constexpr int kAttachments = 20'000;
constexpr int kPerFolder = 100;
// With 20,000 files of a little over 16,384 bytes, the data comes to about 328 MB.
constexpr std::size_t kAttachmentSize = 16 * 1024;

// Half of it noise, as a PDF's streams are, and half text.
std::string attachment(std::mt19937& random, int number)
{
    std::string bytes = "%PDF-1.4\n% attachment " + std::to_string(number) + "\n";
    // The text stops at the first whole line to reach 8,192 bytes; the noise then fills up to
    // exactly 16,384, and the trailer adds 7.
    while (bytes.size() < kAttachmentSize / 2)
        bytes += "BT /F1 12 Tf 72 712 Td (The lake froze late that year) Tj ET\n";
    while (bytes.size() < kAttachmentSize)
        bytes += static_cast<char>(random());
    return bytes + "\n%%EOF\n";
}

void run(const QString& program, const QStringList& arguments, const CPath& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder.qstring());
    process.start(program, arguments);
    // Waits without a time limit. A failure ends the benchmark, since a tool that stopped early
    // would give a false time and target.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    const CPath library = bench.folder() / "Attached.qmk";
    const auto database = CreateSampleLibrary(library, 1000);
    const CPath data = database->GetDataFolder();
    // Seeded by default, so every run of the benchmark writes the same bytes.
    std::mt19937 random;
    for (int number = 0; number < kAttachments; ++number) {
        // Number 12,345 becomes PDF/123/12345.pdf, which makes 200 folders of 100 files.
        const CPath file =
            data / ("PDF/" + std::to_string(number / kPerFolder) + "/" + std::to_string(number) + ".pdf");
        // The parent is created anew for each file, so the call has to succeed on a folder that
        // already exists.
        if (!CDir::create(file.get_item(CPath::item_parent)) ||
            !CFileUtils::write(file, attachment(random, number)))
            qFatal("The attachments could not be written.");
    }

    const CPath archive = bench.folder() / "Attached.qmkx";
    const double zipMs =
        MillisecondsOf([&] { run("zip", {"-qr", (bench.folder() / "Bare.zip").qstring(), "."}, data); });
    const double compressMs = MillisecondsOf(
        [&] { ThrowOnError(CreateCompressedLibrary(*database, {}, archive) ? Status::Ok : Status::Failed); });
    bench.report("zip alone", kAttachments, zipMs, Bench::kNoTarget, "ms");
    bench.report("compress 20,000 attachments", kAttachments, compressMs, 2 * zipMs, "ms");
    ThrowOnError(database->Close());

    const CPath elsewhere = bench.folder() / "Elsewhere";
    const CPath unzipped = bench.folder() / "Unzipped";
    // The expansion is given only the archive's path, so it works on a copy in a folder of its
    // own, away from the library it was made from.
    ThrowOnError(CDir::create(elsewhere) && CDir::create(unzipped) &&
                         CFileUtils::copy(archive, elsewhere / "Attached.qmkx")
                     ? Status::Ok
                     : Status::Failed);
    const double unzipMs = MillisecondsOf([&] { run("unzip", {"-q", archive.qstring()}, unzipped); });
    CPath expanded;
    const double expandMs =
        MillisecondsOf([&] { expanded = ExpandCompressedLibrary(elsewhere / "Attached.qmkx"); });
    // Checked outside the timing: a time is reported only if the expansion left a file or folder
    // at the path it returned.
    ThrowOnError(expanded.exists() ? Status::Ok : Status::Failed);
    bench.report("unzip alone", kAttachments, unzipMs, Bench::kNoTarget, "ms");
    bench.report("expand 20,000 attachments", kAttachments, expandMs, 2 * unzipMs, "ms");
    return bench.exitCode();
}
