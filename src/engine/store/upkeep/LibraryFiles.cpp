/*
 * Creates, deletes, converts and identifies libraries as a database file and a data folder that
 * belong together. Creation takes its two variable steps as callbacks and undoes both parts when
 * one fails; conversion is built on it. The functions that read an existing library first ask
 * which file has its records, as these may still be in the snapshot.
 */
#include "engine/store/upkeep/LibraryFiles.h"

#include "engine/core/Guard.h"
#include "engine/store/files/DataFolder.h"
#include "engine/store/sql/LibraryFile.h"
#include "engine/store/sql/Schema.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"

#include <QScopeGuard>

using LibraryFormat = Quillmark::IDatabaseExtension::LibraryFormat;

namespace Engine {

void CreateLibraryFiles(const CPath& path, const std::function<void(const CPath&)>& write,
                        const std::function<void()>& complete)
{
    Require(!path.empty(), Status::NullParameter);
    const CPath file = path.canonical();
    const CPath folder = DataFolder(file).path();
    const CDir contents(folder);
    Require(contents.begin() == contents.end(), Status::AlreadyExists);
    // This and the checks above run before the undo is armed, so a refusal removes nothing that
    // was already there.
    LibraryFile::Create(file, write);

    auto undo = qScopeGuard([&] {
        CFileUtils::remove(file);
        LibraryFile::RemoveCompanions(file);
        if (folder.is_directory())
            CDir::remove(folder);
    });
    Require(CDir::create(folder), Status::CannotCreateDataFolder);
    MakeDurable(folder.get_item(CPath::item_parent));
    complete();
    // Reached only when complete has returned; an exception from it takes the file and the folder
    // away again.
    undo.dismiss();
}

void DeleteLibraryFiles(const CPath& path)
{
    Require(!path.empty(), Status::NullParameter);
    if (path.exists()) {
        const FileLock lock(path, FileLock::Kind::Writing);
        Require(lock.isHeld(), Status::CannotReplaceOpenDatabase);
        Require(CFileUtils::remove(path), Status::FileAccessDenied);
    }
    // Also done where the file is already gone, so a deletion that stopped halfway can be
    // repeated.
    LibraryFile::RemoveCompanions(path);
    const CPath folder = DataFolder(path).path();
    Require(!folder.is_directory() || CDir::remove(folder), Status::FileAccessDenied);
}

bool IsLibraryInUse(const CPath& path)
{
    // The lock is let go at once, so the answer is only of this moment.
    return path.exists() && !FileLock(path, FileLock::Kind::Writing).isHeld();
}

CPath FileWithRecords(const CPath& path)
{
    const CPath snapshot = DataFolder(path).snapshot();
    return CFileUtils::size(path) == 0 && snapshot.exists() ? snapshot : path;
}

void FinishExpandedLibrary(const CPath& path)
{
    Require(path.exists(), Status::NotFound);
    if (const CPath snapshot = FileWithRecords(path); snapshot != path) {
        // Renaming a link would put the link in the library's place, not the records.
        Require(!is_symlink(snapshot.native()), Status::DatabaseDamaged);
        LibraryFile::JournalInLog(snapshot); // An archive's from before libraries were made so has none.
        MakeDurable(snapshot);
        // Companions left by the empty file would otherwise be taken for those of the file that
        // gets its name.
        LibraryFile::RemoveCompanions(path);
        // Comes last: until then the library's own file is still empty, FileWithRecords still
        // answers the snapshot, and the call can be repeated.
        std::filesystem::rename(snapshot.native(), path.native());
    }
    Require(CFileUtils::size(path) != 0, Status::DatabaseDamaged);
}

LibraryFormat FormatOfLibrary(const CPath& path)
{
    LibraryFile file(FileWithRecords(path), true);
    // Only reading the format is guarded; a failure to open the file goes to the caller.
    return GuardOr(LibraryFormat::Unknown, [&] { return FormatOf(file.sql()); });
}

void ConvertLibrary(const CPath& path, const CPath& newPath)
{
    LibraryFile source(FileWithRecords(path), true);
    const LibraryFormat format = FormatOf(source.sql());
    Require(format != LibraryFormat::Newer, Status::BadVersion);
    Require(format != LibraryFormat::Unknown, Status::ConversionFailed);

    // The migration works on the new file, so if it fails the source is unchanged and no new
    // library is left.
    const auto write = [&](const CPath& file) {
        source.copyTo(file);
        Connection sql(file, Connection::Mode::ReadWrite);
        MigrateSchema(sql);
    };
    CreateLibraryFiles(newPath, write, [&] {
        const DataFolder from(path), to(newPath);
        for (const CPath& item : CDir(from.path())) {
            // The snapshot is passed over because the new library's own file already has the
            // records.
            RequireWritten(item == from.snapshot() ||
                           CDir::copy(item, to.path() / item.get_item(CPath::item_name)));
        }
    });
}

} // namespace Engine
