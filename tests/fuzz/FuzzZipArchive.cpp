/*
 * Opens the bytes as a zip archive, reads each entry, and unpacks the archive into a temporary
 * folder if it stays inside its destination. A ZipError at any step is a valid refusal.
 */
#include "foundation/zip/CZipReader.h"
#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>

namespace Fuzz {

void ZipArchive(std::string_view bytes)
{
    try {
        CZipReader zip;
        if (!zip.OpenBytes(bytes))
            return;
        // Comes before the check of the destination, so entries of an archive that won't be
        // unpacked are read too.
        for (const std::string& name : zip.EntryNames())
            zip.ReadEntry(name);
        if (!zip.StaysInsideDestination())
            return;
        // Removes itself with its contents on each way out, an exception included.
        const QTemporaryDir folder(QDir::tempPath() + "/unzip-XXXXXX");
        if (zip.Unzip(CPath(folder.path().toStdString())))
            return;
        // Nobody cancelled: a link was refused, and none may be left.
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder.path().toStdString()))
            Check(!item.is_symlink(), "unzipping refused a link and left one behind");
    } catch (const ZipError&) {
    }
}

} // namespace Fuzz
