// qminstall's work on the suite's own files (this build's programs, modules and content, as an archive of the
// installed tree): unpacked, staged, checked, put on the disk and swapped into a scratch applications folder,
// against `cp -a` of the same files followed by `sync`; and over a copy installed there.

#include "desktop/customizer/FileToolbox.h"
#include "desktop/customizer/SuiteInstaller.h"
#include "foundation/files/CFileReplacement.h"
#include "platform/Folders.h"
#include "support/Bench.h"

#include <QApplication>
#include <QProcess>

#include <fstream>

#include <fcntl.h>
#include <unistd.h>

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

void runTool(const QString& program, const QStringList& arguments, const fs::path& folder = {})
{
    QProcess tool;
    tool.setWorkingDirectory(QString::fromStdString(folder.string()));
    tool.start(program, arguments);
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed.");
}

QString text(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

std::string readAll(const fs::path& file)
{
    std::string bytes(fs::file_size(file), '\0');
    if (!std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("The archive could not be read.");
    return bytes;
}

// What the disk alone takes for as many bytes: each megabyte on its way as soon as it is written, so that the
// disk takes them while the next are written, and one flush at the end.
void writeDurably(std::string_view bytes, const fs::path& file)
{
    constexpr std::size_t kBlock = 1 << 20;
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool written = descriptor >= 0;
    for (std::size_t at = 0; written && at < bytes.size(); at += kBlock) {
        const std::size_t count = std::min(kBlock, bytes.size() - at);
        written = ::write(descriptor, bytes.data() + at, count) == static_cast<ssize_t>(count) &&
                  ::sync_file_range(descriptor, static_cast<off_t>(at), static_cast<off_t>(count),
                                    SYNC_FILE_RANGE_WRITE) == 0;
    }
    written = written && ::fdatasync(descriptor) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    if (!written)
        throw std::runtime_error("The bytes could not be written.");
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    const fs::path folder = bench.folder().native();
    const fs::path suite = stageSuite(folder);
    // Stored, as the suite's archive is shipped: its programs are compressed enough already.
    const fs::path archive = folder / "Quillmark.zip";
    runTool("zip", {"-0qry", text(archive), "Quillmark"}, folder / "suite");
    const std::int64_t megabytes = bytesIn(suite) >> 20;
    std::printf("  the suite: %lld MB, the archive: %lld MB\n", static_cast<long long>(megabytes),
                static_cast<long long>(fs::file_size(archive) >> 20));

    // Each run into a folder of its own, so that removing the last run's files isn't timed.
    int run = 0;
    const auto fresh = [&](const char* name) { return folder / (name + std::to_string(++run)); };
    const double copyMs =
        MedianMillisecondsOf(kRuns, [&] { runTool("cp", {"-a", text(suite), text(fresh("copy"))}); });
    bench.report("cp -a of the suite's files", megabytes, copyMs, Bench::kNoTarget, "ms");
    // The installer puts each file and folder on the disk before it swaps them in; cp doesn't.
    bench.timeMedian("cp -a of the suite's files, then fsync of each", megabytes, Bench::kNoTarget, kRuns,
                     [&] {
                         const fs::path copy = fresh("copy");
                         runTool("cp", {"-a", text(suite), text(copy)});
                         if (!Orvane::CP::FlushTreeToDisk(copy))
                             throw std::runtime_error("The copy could not be flushed.");
                     });
    // What the installer is measured against: a copy that is on the disk once it is reported done.
    const double syncedCopyMs = MedianMillisecondsOf(kRuns, [&] {
        runTool("cp", {"-a", text(suite), text(fresh("copy"))});
        runTool("sync", {});
    });
    bench.report("cp -a of the suite's files, then sync", megabytes, syncedCopyMs, Bench::kNoTarget, "ms");
    const std::string bytes = readAll(archive);
    bench.timeMedian("the same bytes into one file, then one flush", megabytes, Bench::kNoTarget, kRuns,
                     [&] { writeDurably(bytes, fresh("bytes")); });

    Customizer::FileToolbox files;
    const auto install = [&](const fs::path& destination) {
        Customizer::SuiteInstaller installer(files, archive, destination);
        const std::atomic<bool> cancelled = false;
        if (installer.run([](const QString&) {}, cancelled) != Customizer::SuiteInstaller::Outcome::Installed)
            throw std::runtime_error(installer.failure().toStdString());
    };
    bench.timeMedian("qminstall into a scratch applications folder (MB)", megabytes, 2 * syncedCopyMs, kRuns,
                     [&] { install(fresh("Applications") / "Quillmark R7"); });
    // What replacing a copy costs, which waits for the disk before the swap. Each run over a copy of its own,
    // installed and on the disk before the runs are timed.
    std::vector<fs::path> installed;
    for (int copy = 0; copy < kRuns; ++copy) {
        installed.push_back(fresh("Applications") / "Quillmark R7");
        install(installed.back());
        if (!Orvane::CP::FlushTreeToDisk(installed.back()))
            throw std::runtime_error("The installed copy could not be flushed.");
    }
    std::size_t next = 0;
    bench.timeMedian("qminstall over an installed copy", megabytes, Bench::kNoTarget, kRuns,
                     [&] { install(installed.at(next++)); });
    return bench.exitCode();
}
