#include "foundation/files/CDir.h"

#include "foundation/files/CFileReplacement.h"
#include "foundation/files/OpenLibraryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace Orvane::CP {
namespace {

namespace fs = std::filesystem;

// "link/" would name what the link leads to.
fs::path itemItself(const CPath& path)
{
    return (path / "").native();
}

bool holds(const CPath& outer, const CPath& inner)
{
    const fs::path outerPath = outer.canonical().native(), innerPath = inner.canonical().native();
    return std::ranges::mismatch(outerPath, innerPath).in1 == outerPath.end();
}

// Tags, the address a file was downloaded from, access lists: what the file system holds beside the data.
// One that the target's file system can't hold, or that this user may not set, is left behind.
void copyAttributes(const fs::path& source, const fs::path& target)
{
    std::string names(256, '\0');
    ssize_t length = 0;
    while ((length = ::llistxattr(source.c_str(), names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(2 * names.size());
    // The owner of a read-only item may set its attributes only while it can be written.
    struct stat status{};
    const bool readOnly = length > 0 && ::lstat(target.c_str(), &status) == 0 &&
                          !(status.st_mode & S_IWUSR) &&
                          ::chmod(target.c_str(), (status.st_mode | S_IWUSR) & 07777) == 0;
    std::string value;
    for (std::string_view rest(names.data(), std::max<ssize_t>(length, 0)); !rest.empty();) {
        const std::string name(rest.substr(0, rest.find('\0')));
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
        const ssize_t size = ::lgetxattr(source.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        value.resize(size);
        if (::lgetxattr(source.c_str(), name.c_str(), value.data(), value.size()) == size)
            ::lsetxattr(target.c_str(), name.c_str(), value.data(), value.size(), 0);
    }
    if (readOnly)
        ::chmod(target.c_str(), status.st_mode & 07777);
}

void copyItem(const fs::path& source, const fs::path& target)
{
    if (fs::is_symlink(source))
        return fs::copy_symlink(source, target);
    std::error_code ignored; // Some file systems keep neither permissions nor times.
    if (fs::is_directory(source)) {
        fs::create_directory(target);
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
            copyItem(entry.path(), target / entry.path().filename());
        fs::permissions(target, fs::status(source).permissions(), ignored);
    } else {
        fs::copy_file(source, target);
    }
    copyAttributes(source, target);
    fs::last_write_time(target, fs::last_write_time(source), ignored);
}

// One file replaces another in one step, and a folder another too where the file system can swap them: else
// the old item must make way first, and a program stopped between the two renames leaves neither in place.
void moveOver(const fs::path& source, const fs::path& target)
{
    if (!fs::exists(fs::symlink_status(target)) || (!fs::is_directory(source) && !fs::is_directory(target)))
        return fs::rename(source, target);
    std::error_code ignored;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        fs::remove_all(source, ignored); // Where the old item now is.
        return;
    }
    const fs::path old = StagingPathBeside(target);
    fs::rename(target, old);
    try {
        fs::rename(source, target);
    } catch (const fs::filesystem_error&) {
        fs::rename(old, target);
        throw;
    }
    fs::remove_all(old, ignored);
}

} // namespace

CDir::CDir(const CPath& folder)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder.native(), error), last; entry != last; entry.increment(error)) {
        if (const CPath name = entry->path().filename().native(); !name.empty())
            m_entries.push_back(folder / name);
    }
    std::ranges::sort(m_entries);
}

bool CDir::create(const CPath& path, bool withParents)
{
    std::error_code ignored;
    if (!withParents)
        return fs::create_directory(path.native(), ignored);
    fs::create_directories(path.native(), ignored);
    return path.is_directory();
}

bool CDir::copy(const CPath& source, const CPath& target, bool overwrite)
{
    std::error_code ignored;
    const fs::path destination = itemItself(target);
    if (!source.exists() || target.empty() || holds(source, target) || holds(target, source) ||
        fs::equivalent(source.native(), destination, ignored) ||
        (!overwrite && fs::exists(fs::symlink_status(destination, ignored))))
        return false;
    // As a file written in place of another: a library that is open here, or a part of one, keeps its place.
    if (!OpenLibraryFiles::Refusal(target.canonical().native()).empty()) {
        errno = EPERM;
        return false;
    }

    const fs::path staged = StagingPathBeside(destination);
    try {
        copyItem(fs::canonical(source.native()), staged);
        moveOver(staged, destination);
        return true;
    } catch (const fs::filesystem_error& error) {
        fs::remove_all(staged, ignored);
        errno = error.code().value(); // For the caller to tell why, as after a failed system call.
        return false;
    }
}

bool CDir::replace(const CPath& source, const CPath& target)
{
    try {
        moveOver(itemItself(source), itemItself(target));
        return true;
    } catch (const fs::filesystem_error& error) {
        errno = error.code().value();
        return false;
    }
}

bool CDir::remove(const CPath& path)
{
    std::error_code error;
    const auto count = fs::remove_all(itemItself(path), error);
    return !error && count > 0;
}

} // namespace Orvane::CP
