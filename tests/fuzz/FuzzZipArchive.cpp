#include "foundation/zip/CZipReader.h"
#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QTemporaryDir>

namespace Fuzz {

void ZipArchive(std::string_view bytes)
{
    try {
        CZipReader zip;
        if (!zip.OpenBytes(bytes))
            return;
        for (const std::string& name : zip.EntryNames())
            zip.ReadEntry(name);
        if (!zip.StaysInsideDestination())
            return;
        const QTemporaryDir folder(QDir::tempPath() + "/unzip-XXXXXX");
        const bool unzipped = zip.Unzip(CPath(folder.path().toStdString()));
        Check(unzipped, "unzipping reported a cancel that nobody asked for");
    } catch (const ZipError&) {
    }
}

} // namespace Fuzz
