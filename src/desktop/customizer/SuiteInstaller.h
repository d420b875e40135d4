#pragma once

#include "foundation/zip/CZipReader.h"

#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>

namespace Customizer {

class FileToolbox;

// Puts the suite that an archive holds at the destination: unpacked beside it (each file whole, as the
// archive's checksums tell, and on the disk when it replaces a copy), checked, and only then swapped for the
// copy that is there, which stays as it was until then. Any thread.
class SuiteInstaller {
public:
    enum class Outcome { Installed, Cancelled, Failed };

    SuiteInstaller(FileToolbox& files, std::filesystem::path archive, std::filesystem::path destination);

    // `status` tells what is being done; the flag is read between the steps.
    Outcome run(const std::function<void(const QString&)>& status, const std::atomic<bool>& cancelled);
    // What failed, for the user.
    const QString& failure() const { return m_failure; }

    // The version that an installed copy holds; empty when it can't be read.
    static QString installedVersion(const std::filesystem::path& suite);
    // The version that an archive holds; empty when it can't be read.
    static QString archivedVersion(const std::filesystem::path& archive);
    // Why the archive can't be installed from, as far as its list of files tells; empty when it can.
    static QString archiveFailure(const std::filesystem::path& archive);
    // The program to start in an installed copy.
    static std::filesystem::path program(const std::filesystem::path& suite);

private:
    Outcome stageWithRights(const std::filesystem::path& staged, const std::atomic<bool>& cancelled);
    bool unpack(const std::filesystem::path& into, CZipReader::Flush flush);
    bool verify(const std::filesystem::path& unpacked, const std::filesystem::path& staged);
    bool swap(const std::filesystem::path& staged);
    Outcome fail(const QString& failure, const std::filesystem::path& staged);

    FileToolbox& m_files;
    std::filesystem::path m_archive;
    std::filesystem::path m_destination;
    QString m_failure;
};

} // namespace Customizer
