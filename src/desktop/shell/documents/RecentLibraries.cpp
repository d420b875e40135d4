/*
 * Keeps library paths under one preference key, newest first: note() rewrites the stored list,
 * while paths() only filters what it reads, so a library missing for now can be listed again
 * later.
 */
#include "desktop/shell/documents/RecentLibraries.h"

#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "platform/settings/PreferenceDomain.h"

namespace RecentLibraries {
namespace {

constexpr std::string_view kKey = "RecentLibraries";
constexpr qsizetype kLimit = 10;

} // namespace

std::vector<CPath> paths()
{
    std::vector<CPath> existing;
    for (const QString& path : PreferenceDomain::application().strings(kKey)) {
        // A stopped replacement may have left the library in a staging folder; this can put it
        // back, hence the second look.
        if (!QFile::exists(path))
            FinishStoppedReplacement(path);
        if (QFile::exists(path))
            existing.emplace_back(path);
    }
    return existing;
}

void note(const CPath& path)
{
    const FileKind kind = KindOfFile(path);
    if (kind != FileKind::Library && kind != FileKind::LibraryPackage)
        return;
    QStringList paths = PreferenceDomain::application().strings(kKey);
    // Taking the path out first keeps it single: noting B in A, B, C gives B, A, C.
    paths.removeAll(path.qstring());
    paths.prepend(path.qstring());
    // Each library that opens notes it, the first as the application launches: the window doesn't wait for
    // the disk.
    PreferenceDomain::application().setValueAside(kKey, paths.mid(0, kLimit));
}

void clear()
{
    PreferenceDomain::application().remove(kKey);
}

} // namespace RecentLibraries
