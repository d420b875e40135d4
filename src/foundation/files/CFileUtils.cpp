/*
 * Works on single files through the system's calls, CDir and CFileReplacement, and reports failure
 * by its return value. Reading contents has one loop, read_blocks, which hands blocks to a
 * callback: read gathers them into a string, and CalculateCRC32Sum carries a sum from one to the
 * next, so that its memory use doesn't grow with the file.
 */
#include "foundation/files/CFileUtils.h"

#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CRC32.h"
#include "foundation/files/CSystemPath.h"

#include <QRandomGenerator>

#include <unistd.h>

namespace Orvane::CP {
namespace {

namespace fs = std::filesystem;

constexpr qint64 kBlockSize = 64 * 1024;
constexpr std::uint32_t kNameAttempts = 1000;

// Unlike CPath::exists, true for a link that leads nowhere.
bool isTaken(const CPath& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path.native(), ignored));
}

} // namespace

bool CFileUtils::copy(const CPath& source, const CPath& target, bool overwrite)
{
    return !source.is_directory() && !target.is_directory() && CDir::copy(source, target, overwrite);
}

bool CFileUtils::remove(const CPath& path)
{
    return ::unlink(path.native().c_str()) == 0;
}

bool CFileUtils::rename(const CPath& source, const CPath& target)
{
    // The system's rename would silently replace an existing file, so the target is looked for
    // first, a dangling link included.
    if (isTaken(target))
        return false;
    if (::rename(source.native().c_str(), target.native().c_str()) == 0)
        return true;
    // EXDEV means two file systems, between which only copying and then removing the source can
    // move anything; any other error ends here.
    if (errno != EXDEV || !CDir::copy(source, target))
        return false;
    if (CDir::remove(source))
        return true;
    // Part of a folder may be gone by now, so only the copy of a file can be taken back.
    remove(target);
    return false;
}

std::optional<std::int64_t> CFileUtils::size(const CPath& path)
{
    std::error_code error;
    const auto size = fs::file_size(path.native(), error);
    return error ? std::nullopt : std::optional<std::int64_t>(size);
}

CPath CFileUtils::temp_file(std::string_view prefix, const CPath& folder, std::uint32_t seed)
{
    const CPath parent = folder.empty() ? CSystemPath(CSystemPath::user_temp) : folder;
    if (!parent.is_directory())
        return {};
    if (seed == 0)
        seed = QRandomGenerator::system()->generate();
    for (std::uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Unsigned subtraction wraps, so seed 1 tries 00000001, 00000000, then ffffffff. Only a
        // name comes back; no file is made.
        const std::string number = QString::asprintf("%08x", seed - attempt).toStdString();
        if (const CPath candidate = parent / (std::string(prefix) + number); !isTaken(candidate))
            return candidate;
    }
    return {};
}

std::optional<std::string> CFileUtils::read(const CPath& path)
{
    std::string bytes;
    bytes.reserve(size(path).value_or(0));
    const bool complete = read_blocks(path, [&](std::string_view block) {
        bytes += block;
        return true;
    });
    return complete ? std::optional(std::move(bytes)) : std::nullopt;
}

bool CFileUtils::read_blocks(const CPath& path, const std::function<bool(std::string_view)>& take)
{
    QFile file(path.qstring());
    if (path.empty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // Each read overwrites this buffer, so `take` must copy what it wants to keep.
    QByteArray block(kBlockSize, Qt::Uninitialized);
    qint64 count = 0;
    while ((count = file.read(block.data(), kBlockSize)) > 0) {
        if (!take(std::string_view(block.constData(), count)))
            return false;
    }
    // 0 is the end of the file and -1 an error; an empty file thus succeeds without a call of
    // `take`.
    return count == 0;
}

bool CFileUtils::write(const CPath& path, std::string_view bytes, OVServices::Status* why)
{
    CFileReplacement file(path);
    file.write(bytes);
    const bool written = file.commit();
    // Asked after commit, so that it covers a failure of either step.
    if (why)
        *why = file.status();
    return written;
}

std::optional<FileTime> GetFileTime(const CPath& path)
{
    std::error_code error;
    const auto time = fs::last_write_time(path.native(), error);
    return error ? std::nullopt : std::optional(std::chrono::file_clock::to_sys(time));
}

bool SetFileTime(const CPath& path, FileTime time)
{
    std::error_code error;
    fs::last_write_time(path.native(), std::chrono::file_clock::from_sys(time), error);
    return !error;
}

long CompareFileTime(FileTime a, FileTime b)
{
    // The cast cuts towards zero: 1.9 s gives 1 and -0.9 s gives 0, so times less than a second
    // apart count as equal.
    return std::chrono::duration_cast<std::chrono::seconds>(a - b).count();
}

std::optional<std::uint32_t> CalculateCRC32Sum(const CPath& path)
{
    std::uint32_t sum = 0;
    const bool complete = CFileUtils::read_blocks(path, [&](std::string_view block) {
        sum = CRC32(sum, block);
        return true;
    });
    return complete ? std::optional<std::uint32_t>(sum) : std::nullopt;
}

} // namespace Orvane::CP
