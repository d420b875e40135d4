/*
 * Tells a path's kind from its extension and from whether it is a folder on disk, and maps between
 * a library package and the library file inside it.
 */
#include "desktop/shell/documents/FileKind.h"

namespace {

constexpr std::pair<const char*, FileKind> kExtensions[] = {
    {"qmk", FileKind::Library},       {"qmtl", FileKind::TeamLibrary}, {"qmkx", FileKind::CompressedLibrary},
    {"qms", FileKind::Style},         {"qmf", FileKind::Filter},       {"qmz", FileKind::Connection},
    {"qmr", FileKind::IndexedRecord},
};

} // namespace

FileKind KindOfFile(const CPath& path)
{
    // A trailing slash would leave QFileInfo an empty name, and so no suffix.
    const QFileInfo file(QDir::cleanPath(path.qstring()));
    const QString extension = file.suffix().toLower();
    if (file.isDir())
        return extension == "qmkp" ? FileKind::LibraryPackage : FileKind::Folder;
    for (const auto& [known, kind] : kExtensions) {
        if (extension == known)
            return kind;
    }
    return FileKind::Other;
}

CPath LibraryFileOf(const CPath& path)
{
    if (KindOfFile(path) != FileKind::LibraryPackage)
        return path;
    // Sorted by name, so that a package with several libraries answers the same one each time.
    const QStringList libraries = QDir(path.qstring()).entryList({"*.qmk"}, QDir::Files, QDir::Name);
    return libraries.isEmpty() ? CPath() : path / libraries.first();
}

CPath PackageOrFileOf(const CPath& path)
{
    // A second library in a package isn't the one LibraryFileOf picks, so it keeps its own path.
    const CPath folder = QFileInfo(path.qstring()).path();
    return KindOfFile(folder) == FileKind::LibraryPackage && LibraryFileOf(folder) == path ? folder : path;
}
