// qminstall's work on the suite's own files (this build's programs, modules and content, as an archive of the
// installed tree): unpacked, staged, checked and swapped into a scratch applications folder, against `cp -a`
// of the same files.

#include "desktop/customizer/FileToolbox.h"
#include "desktop/customizer/SuiteInstaller.h"
#include "platform/Folders.h"
#include "support/Bench.h"

#include <QApplication>
#include <QProcess>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

// The parts of an installed tree that this build has.
fs::path stageSuite(const fs::path& folder)
{
    const fs::path build = fs::path(Platform::Folders::programs().toStdString()).parent_path();
    const fs::path suite = folder / "suite" / "Quillmark";
    for (const char* part : {"bin", "lib/quillmark", "share/quillmark"}) {
        fs::create_directories((suite / part).parent_path());
        fs::copy(build / part, suite / part, fs::copy_options::recursive);
    }
    return suite;
}

std::int64_t bytesIn(const fs::path& folder)
{
    std::int64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes += static_cast<std::int64_t>(entry.file_size());
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    const fs::path folder = bench.folder().native();
    const fs::path suite = stageSuite(folder);
    // Stored, as the suite's archive is shipped: its programs are compressed enough already.
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString((folder / "suite").string()));
    zip.start("zip", {"-0qry", QString::fromStdString((folder / "Quillmark.zip").string()), "Quillmark"});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        throw std::runtime_error("zip failed.");
    const std::int64_t megabytes = bytesIn(suite) >> 20;
    std::printf("  the suite: %lld MB, the archive: %lld MB\n", static_cast<long long>(megabytes),
                static_cast<long long>(fs::file_size(folder / "Quillmark.zip") >> 20));

    // Each run into a folder of its own, so that removing the last run's files isn't timed.
    int run = 0;
    const auto fresh = [&](const char* name) { return folder / (name + std::to_string(++run)); };
    const double copyMs = MedianMillisecondsOf(kRuns, [&] {
        QProcess cp;
        cp.start("cp", {"-a", QString::fromStdString(suite.string()),
                        QString::fromStdString(fresh("copy").string())});
        if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
            throw std::runtime_error("cp -a failed.");
    });
    bench.report("cp -a of the suite's files", megabytes, copyMs, Bench::kNoTarget, "ms");
    // The installer puts the files on the disk before it swaps them in; cp doesn't.
    bench.timeMedian("cp -a of the suite's files, then sync", megabytes, Bench::kNoTarget, kRuns, [&] {
        QProcess cp;
        cp.start("sh", {"-c", "cp -a \"$0\" \"$1\" && sync", QString::fromStdString(suite.string()),
                        QString::fromStdString(fresh("copy").string())});
        if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
            throw std::runtime_error("cp -a failed.");
    });

    Customizer::FileToolbox files;
    bench.timeMedian("qminstall into a scratch applications folder (MB)", megabytes, 2 * copyMs, kRuns, [&] {
        Customizer::SuiteInstaller installer(files, folder / "Quillmark.zip",
                                             fresh("Applications") / "Quillmark R7");
        const std::atomic<bool> cancelled = false;
        if (installer.run([](const QString&) {}, cancelled) != Customizer::SuiteInstaller::Outcome::Installed)
            throw std::runtime_error(installer.failure().toStdString());
    });
    return bench.exitCode();
}
