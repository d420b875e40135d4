#include "desktop/customizer/SuiteInstaller.h"

#include "desktop/customizer/DesktopEntries.h"
#include "desktop/customizer/FileToolbox.h"
#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/InstallRoots.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/strings/LocalString.h"
#include "foundation/zip/CZipReader.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>

namespace fs = std::filesystem;

namespace Customizer {

namespace {

// The folder that the archive holds the suite in.
constexpr const char* kArchiveFolder = "Quillmark";
constexpr const char* kStagingPrefix = ".qm-";
constexpr const char* kVersionFile = "share/quillmark/Customizer/Version.txt";

QString text(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

SuiteInstaller::SuiteInstaller(FileToolbox& files, fs::path archive, fs::path destination)
    : m_files(files), m_archive(std::move(archive)), m_destination(std::move(destination))
{
}

fs::path SuiteInstaller::program(const fs::path& suite)
{
    return suite / "bin" / "quillmark";
}

QString SuiteInstaller::installedVersion(const fs::path& suite)
{
    QFile version(text(suite / kVersionFile));
    return version.open(QIODevice::ReadOnly) ? QString::fromUtf8(version.readAll()).trimmed() : QString();
}

QString SuiteInstaller::archivedVersion(const fs::path& archive)
{
    CZipReader reader;
    std::error_code ignored;
    if (!fs::is_regular_file(archive, ignored) || !reader.Open(CPath(archive.string())))
        return {};
    const std::optional<std::string> version =
        reader.ReadEntry((fs::path(kArchiveFolder) / kVersionFile).generic_string());
    return version ? QString::fromStdString(*version).trimmed() : QString();
}

SuiteInstaller::Outcome SuiteInstaller::run(const std::function<void(const QString&)>& status,
                                            const std::atomic<bool>& cancelled)
{
    const QString product = QString::fromWCharArray(kProductName);
    status(qLocalString("Extracting %@…", product));
    const fs::path folder = m_destination.parent_path();
    // Else the staging folder inside it would ask for the rights once more, and fail as surely.
    if (m_files.makeDir(folder) != 0)
        return fail(qLocalString("%@ could not be copied to %@.", product, text(folder)), {});
    Orvane::CP::RemoveAbandoned(folder, kStagingPrefix);
    const fs::path staged = Orvane::CP::StagingPathBeside(m_destination);
    std::error_code error;
    // Every copy is on the disk before it takes its place, so that a crash after it was reported installed
    // leaves it whole, and one that replaces another leaves that one whole until then.
    if (fs::create_directory(staged, error)) {
        // Unpacked where it will stay, so that the files are written once.
        if (!unpack(staged, CZipReader::Flush::OnReturn))
            return fail(m_failure, staged);
    } else if (const Outcome outcome = stageWithRights(staged, cancelled); outcome != Outcome::Installed) {
        return outcome;
    }
    if (cancelled) {
        fail({}, staged);
        return Outcome::Cancelled;
    }
    status(qLocalString("Installing %@ to the Applications folder…", product));
    if (!fs::is_regular_file(program(staged / kArchiveFolder)))
        return fail(qLocalString("The copy of %@ in %@ is not whole.", product, text(folder)), staged);
    if (!swap(staged / kArchiveFolder))
        return fail(
            qLocalString("%@ could not be put in place of the copy at %@.", product, text(m_destination)),
            staged);
    m_files.removeFile(staged);
    // And so is its name, before it is reported installed.
    if (!Orvane::CP::FlushToDisk(folder))
        InstallLog::message(
            QStringLiteral("The folder %1 could not be flushed to the disk.").arg(text(folder)));
    // The suite is there whether or not the desktop lists it.
    if (!DesktopEntries::install(m_files, m_destination))
        InstallLog::message(QStringLiteral("The desktop entries could not be installed."));
    return Outcome::Installed;
}

// Where this user can't write: unpacked in a private folder, then copied with administrator rights. It is
// that copy that must be on the disk before it takes its place, not the private one, which goes.
SuiteInstaller::Outcome SuiteInstaller::stageWithRights(const fs::path& staged,
                                                        const std::atomic<bool>& cancelled)
{
    const QString product = QString::fromWCharArray(kProductName);
    const CTemporaryFolder unpacked;
    if (unpacked.path().empty())
        return fail(qLocalString("No temporary folder could be made."), {});
    if (!unpack(unpacked.path().native(), CZipReader::Flush::None))
        return fail(m_failure, {});
    if (cancelled)
        return Outcome::Cancelled;
    const fs::path source = unpacked.path().native() / kArchiveFolder;
    if (m_files.makeDir(staged) != 0 || m_files.copyPath(source, staged / kArchiveFolder) != 0)
        return fail(qLocalString("%@ could not be copied to %@.", product, text(staged.parent_path())),
                    staged);
    if (!verify(source, staged / kArchiveFolder) || !Orvane::CP::FlushTreeToDisk(staged))
        return fail(qLocalString("The copy of %@ in %@ is not whole.", product, text(staged.parent_path())),
                    staged);
    return Outcome::Installed;
}

bool SuiteInstaller::unpack(const fs::path& into, CZipReader::Flush flush)
{
    InstallLog::message(QStringLiteral("Unzip: %1 -> %2").arg(text(m_archive), text(into)));
    try {
        CZipReader reader;
        if (!fs::exists(m_archive) || !reader.Open(CPath(m_archive.string())))
            m_failure = archiveFailure(m_archive);
        // A folder of our own that nobody looks into before it is swapped in.
        else if (!reader.Unzip(CPath(into.string()), CZipReader::Placement::Fresh, flush))
            m_failure =
                qLocalString("The archive %@ holds names that lead out of its folder.", text(m_archive));
        else if (!fs::is_directory(into / kArchiveFolder))
            m_failure = qLocalString("The archive %@ holds no copy of %@.", text(m_archive), kProductName);
    } catch (const std::exception& error) {
        m_failure = QString::fromStdString(error.what());
    }
    return m_failure.isEmpty();
}

QString SuiteInstaller::archiveFailure(const fs::path& archive)
{
    CZipReader reader;
    std::error_code ignored;
    if (fs::is_regular_file(archive, ignored) && reader.Open(CPath(archive.string())))
        return {};
    return qLocalString("The archive %@ is missing or damaged.", text(archive));
}

// Every item of the unpacked tree is in the staged one, each file of the same size.
bool SuiteInstaller::verify(const fs::path& unpacked, const fs::path& staged)
{
    std::error_code error;
    for (auto item = fs::recursive_directory_iterator(unpacked, error); !error && item != fs::end(item);
         item.increment(error)) {
        const fs::path copy = staged / fs::relative(item->path(), unpacked);
        const fs::file_status status = fs::symlink_status(copy, error);
        if (error || status.type() != item->symlink_status().type() ||
            (item->is_regular_file() && fs::file_size(copy, error) != item->file_size()))
            return false;
    }
    return !error && fs::is_regular_file(program(staged));
}

bool SuiteInstaller::swap(const fs::path& staged)
{
    std::error_code ignored;
    if (!fs::exists(m_destination, ignored))
        return m_files.renameFile(staged, m_destination) == 0;
    // In one step where the file system can swap the two, so that a program stopped here leaves the old
    // copy or the new one in place; else the old one must make way first, and stopped between the two
    // renames it leaves neither.
    InstallLog::message(QStringLiteral("Exchange: %1 <-> %2").arg(text(staged), text(m_destination)));
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, m_destination.c_str(), RENAME_EXCHANGE) == 0) {
        m_files.removeFile(staged); // Where the old copy now is.
        return true;
    }
    const fs::path former = Orvane::CP::StagingPathBeside(m_destination);
    if (m_files.renameFile(m_destination, former) != 0)
        return false;
    if (m_files.renameFile(staged, m_destination) != 0) {
        m_files.renameFile(former, m_destination);
        return false;
    }
    m_files.removeFile(former);
    return true;
}

SuiteInstaller::Outcome SuiteInstaller::fail(const QString& failure, const fs::path& staged)
{
    if (!staged.empty())
        m_files.removeFile(staged);
    m_failure = failure;
    if (const QString rights = m_files.rightsFailure(); !failure.isEmpty() && !rights.isEmpty())
        m_failure += ' ' + rights;
    if (!failure.isEmpty())
        InstallLog::message(QStringLiteral("Error installing Quillmark:") + failure);
    return Outcome::Failed;
}

} // namespace Customizer
