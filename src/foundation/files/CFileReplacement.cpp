#include "foundation/files/CFileReplacement.h"

#include "foundation/files/OpenLibraryFiles.h"
#include "foundation/text/Utf8.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvane::CP {
namespace {

// Only what a host name may hold, so that it can't end the owner early or name another folder.
const std::string& hostName()
{
    static const std::string name = [] {
        char buffer[256] = {};
        std::string host = ::gethostname(buffer, sizeof buffer - 1) == 0 ? buffer : "";
        for (char& c : host) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
                c = '_';
        }
        return host.empty() ? std::string("localhost") : host;
    }();
    return name;
}

// Listing the folder for every file written would make writing many files into one folder cost the square of
// their number, so a folder is cleared once in a while: at most once in 10 s, and, as a folder of very many
// files takes long to list, never more often than keeps the listings within a small share of the time between
// them. While one writer lists the folder, the others go on writing.
using Clock = std::chrono::steady_clock;
constexpr auto kClearingInterval = std::chrono::seconds(10);
constexpr int kTimesTheListing = 50;

void clearIfDue(const std::filesystem::path& folder)
{
    static std::mutex mutex;
    static std::map<std::filesystem::path, Clock::time_point> due;
    const auto start = Clock::now();
    {
        const std::scoped_lock lock(mutex);
        const auto [next, isFirst] = due.try_emplace(folder, start);
        if (!isFirst && start < next->second)
            return;
        next->second = Clock::time_point::max();
    }
    RemoveAbandoned(folder, kStagingPrefix);
    const auto end = Clock::now();
    const std::scoped_lock lock(mutex);
    due[folder] = end + std::max<Clock::duration>(kClearingInterval, (end - start) * kTimesTheListing);
}

// The folder chosen for the new file, where a rename from it into the target's folder can't fail for
// crossing file systems; else the target's own folder.
std::filesystem::path stagingFolderFor(const std::filesystem::path& target,
                                       const std::filesystem::path& chosen)
{
    struct stat staging{}, beside{};
    if (chosen.empty() || ::stat(chosen.c_str(), &staging) != 0 || !S_ISDIR(staging.st_mode) ||
        ::stat(target.parent_path().c_str(), &beside) != 0 || staging.st_dev != beside.st_dev)
        return target.parent_path();
    return chosen;
}

std::atomic<std::uint64_t> flushCount = 0;

} // namespace

std::uint64_t FlushedSoFar()
{
    return flushCount;
}

std::string StagingOwner(pid_t process)
{
    return hostName() + '@' + std::to_string(process);
}

bool FlushToDisk(const std::filesystem::path& item)
{
    const int descriptor = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool isFlushed = ::fsync(descriptor) == 0 || errno == EINVAL;
    ::close(descriptor);
    flushCount += isFlushed;
    return isFlushed;
}

bool FlushAllToDisk(const std::vector<std::filesystem::path>& items)
{
    // The disk takes flushes that come at once together, and those that come one after another each in turn:
    // each round of them waits for one commit of the file system's journal, which a disk that other programs
    // keep busy makes long, so that the rounds, not the bytes, are what thousands of small files cost. The
    // more come at once, the fewer rounds; a flusher waits, and costs the processor nothing meanwhile.
    constexpr std::size_t kFlushers = 64;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> flushed = true;
    const auto flush = [&] {
        for (std::size_t item = next++; flushed && item < items.size(); item = next++)
            if (!FlushToDisk(items[item]))
                flushed = false;
    };
    {
        std::vector<std::jthread> flushers;
        for (std::size_t flusher = 1; flusher < std::min(kFlushers, items.size()); ++flusher)
            flushers.emplace_back(flush);
        flush();
    }
    return flushed;
}

bool FlushTreeToDisk(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> items = {folder.parent_path(), folder};
    std::error_code error;
    for (auto item = fs::recursive_directory_iterator(folder, error); !error && item != fs::end(item);
         item.increment(error))
        if (!item->is_symlink())
            items.push_back(item->path());
    return !error && FlushAllToDisk(items);
}

std::filesystem::path StagingPathBeside(const std::filesystem::path& target)
{
    return StagingPathIn(target.parent_path());
}

std::filesystem::path StagingPathIn(const std::filesystem::path& folder)
{
    return folder / (std::string(kStagingPrefix) + StagingOwner() + '-' +
                     std::to_string(QRandomGenerator::system()->generate64()));
}

bool IsAbandoned(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix))
        return false;
    name.remove_prefix(prefix.size());
    // Another machine's process may still be at work, whatever its id is here.
    const std::string host = hostName() + '@';
    if (!name.starts_with(host))
        return false;
    name.remove_prefix(host.size());
    pid_t owner = 0;
    const char* const end = name.data() + name.size();
    const auto [stop, failure] = std::from_chars(name.data(), end, owner);
    // A process that can't be asked, in another user's name, may still be at work.
    return failure == std::errc() && stop != end && *stop == '-' && owner > 0 && owner != ::getpid() &&
           ::kill(owner, 0) != 0 && errno == ESRCH;
}

void RemoveAbandoned(const std::filesystem::path& folder, std::string_view prefix,
                     const std::function<bool(const std::filesystem::path&)>& keep)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto item = fs::directory_iterator(folder, error); !error && item != fs::directory_iterator();
         item.increment(error)) {
        if (!IsAbandoned(item->path().filename().string(), prefix) || (keep && keep(item->path())))
            continue;
        std::error_code ignored;
        fs::remove_all(item->path(), ignored);
    }
}

CFileReplacement::CFileReplacement(const CPath& target, Flush flush,
                                   const std::filesystem::path& stagingFolder, Clearing clearing)
    : m_target(target.canonical().native()), m_flush(flush)
{
    struct stat existing{};
    const bool replaces = ::stat(m_target.c_str(), &existing) == 0;
    if (target.empty())
        m_error = ENOENT;
    else if (m_refusal = OpenLibraryFiles::Refusal(m_target, replaces ? &existing : nullptr);
             !m_refusal.empty())
        m_error = EPERM;
    else if (replaces && !S_ISREG(existing.st_mode))
        m_error = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    if (!ok() || !check(!replaces || ::access(m_target.c_str(), W_OK) == 0))
        return;

    // A folder chosen for staging is cleared each time, as the few items at a data folder's top are; the
    // target's own folder, where earlier writers made their files, once in a while, unless the caller leaves
    // it to them.
    const std::filesystem::path folder = stagingFolderFor(m_target, stagingFolder);
    if (folder != m_target.parent_path())
        RemoveAbandoned(folder, kStagingPrefix);
    if (folder == m_target.parent_path() || clearing == Clearing::BothFolders)
        clearIfDue(m_target.parent_path());
    const std::filesystem::path temporary = StagingPathIn(folder);
    m_file = std::fopen(temporary.c_str(), "wbxe");
    if (!check(m_file != nullptr))
        return;
    m_temporary = temporary;
    if (replaces)
        ::fchmod(::fileno(m_file), existing.st_mode & ACCESSPERMS); // Some file systems have no permissions.
}

CFileReplacement::~CFileReplacement()
{
    if (m_file)
        std::fclose(m_file);
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

std::string CFileReplacement::error() const
{
    return ok()                 ? ""
           : !m_refusal.empty() ? Common::ToUTF8(m_refusal)
                                : std::generic_category().message(m_error);
}

OVServices::Status CFileReplacement::status() const
{
    using OVServices::Status;
    return ok()                 ? Status::Ok
           : !m_refusal.empty() ? Status::CannotReplaceOpenDatabase
           : m_error == ENOSPC  ? Status::DiskFull
                                : Status::WritePermission;
}

bool CFileReplacement::write(std::string_view bytes)
{
    return m_file && ok() &&
           (bytes.empty() || check(std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size()));
}

std::uint64_t CFileReplacement::position() const
{
    const off_t position = m_file ? ::ftello(m_file) : -1;
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

bool CFileReplacement::seek(std::int64_t offset, int origin)
{
    return m_file && ok() && check(::fseeko(m_file, offset, origin) == 0);
}

bool CFileReplacement::commit()
{
    // Flush before the rename, so that a power cut leaves the old file or the new one, whole. A file flushed
    // later starts on its way to the disk now, while the next is written.
    if (m_file && m_flush == Flush::Later && std::fflush(m_file) == 0)
        ::sync_file_range(::fileno(m_file), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (!m_file || !check(std::fclose(std::exchange(m_file, nullptr)) == 0) ||
        !check(m_flush == Flush::Later || FlushToDisk(m_temporary)) ||
        !check(::rename(m_temporary.c_str(), m_target.c_str()) == 0))
        return false;
    m_temporary.clear();
    return true;
}

bool CFileReplacement::check(bool succeeded)
{
    if (!succeeded && ok())
        m_error = errno ? errno : EIO;
    return ok();
}

} // namespace Orvane::CP
