#include "engine/store/sql/LibraryFile.h"

#include "engine/core/Guard.h"
#include "engine/store/sql/Schema.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "services/IDatabaseService.h"

#include <QScopeGuard>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

namespace {

bool isWritable(const CPath& path)
{
    return ::faccessat(AT_FDCWD, path.utf8().c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether the log that writing needs can have its name, and SQLite takes the path.
bool hasRoomForLog(const CPath& path)
{
    using OVServices::IDatabaseService;
    return path.get_item(CPath::item_name).utf8().size() <= IDatabaseService::kLongestLibraryName &&
           path.canonical().utf8().size() <= IDatabaseService::kLongestLibraryPath;
}

Connection::Mode modeFor(const CPath& path, bool mayWrite, const FileLock& lock)
{
    if (mayWrite) {
        Require(lock.isHeld(), Status::SharingViolation);
        return Connection::Mode::ReadWrite;
    }
    // Where there is a log, a writer is at work or has crashed, and the file is not whole without it.
    return lock.isHeld() && !LibraryFile::LogOf(path).exists() ? Connection::Mode::Immutable
                                                               : Connection::Mode::ReadOnly;
}

} // namespace

std::int64_t LogSizeLimit(std::int64_t librarySize)
{
    return std::max<std::int64_t>(librarySize / 2, 4 << 20);
}

std::int64_t LogToKeep(const CPath& path)
{
    const std::int64_t limit = LogSizeLimit(CFileUtils::size(path).value_or(0));
    const int log = ::open(LibraryFile::LogOf(path).utf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (log < 0)
        return 0;
    const auto closeLog = qScopeGuard([&] { ::close(log); });
    struct stat status{};
    const std::int64_t kept = ::fstat(log, &status) == 0 ? std::min<std::int64_t>(status.st_size, limit) : 0;
    if (kept == 0)
        return 0;
    void* const pages = ::mmap(nullptr, kept, PROT_READ, MAP_SHARED, log, 0);
    if (pages == MAP_FAILED)
        return 0;
    const std::int64_t pageSize = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> inMemory((kept + pageSize - 1) / pageSize);
    const bool known = ::mincore(pages, kept, inMemory.data()) == 0;
    ::munmap(pages, kept);
    const auto held =
        std::count_if(inMemory.begin(), inMemory.end(), [](unsigned char page) { return page & 1; });
    return known && std::int64_t(inMemory.size() - held) * 50 <= std::int64_t(inMemory.size()) ? limit : 0;
}

void KeepRoomForLog(const CPath& path)
{
    const int log = ::open(LibraryFile::LogOf(path).utf8().c_str(), O_WRONLY | O_CLOEXEC);
    if (log < 0)
        return;
    // Where the file system can't, the log grows as before.
    (void)::fallocate(log, FALLOC_FL_KEEP_SIZE, 0, LogSizeLimit(CFileUtils::size(path).value_or(0)));
    ::close(log);
}

FileLock::FileLock(const CPath& file, Kind kind)
    : m_descriptor(
          file.utf8(),
          [&](int descriptor) {
              // On a file system without such locks, SQLite's own still keep each transaction whole.
              return ::flock(descriptor, (kind == Kind::Writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ||
                     errno != EWOULDBLOCK;
          },
          [](int descriptor) { ::flock(descriptor, LOCK_UN); })
{
    if (!m_descriptor.isOpen())
        throw std::system_error(m_descriptor.error(), std::generic_category());
}

LibraryFile::LibraryFile(const CPath& path, bool readOnly)
    : m_path(path),
      m_mayWrite(!readOnly && isWritable(path) && isWritable(path.get_item(CPath::item_parent)) &&
                 hasRoomForLog(path)),
      m_lock(path, m_mayWrite ? FileLock::Kind::Writing : FileLock::Kind::Reading),
      m_mode(modeFor(path, m_mayWrite, m_lock)),
      m_sql(std::in_place, path, m_mode),
      m_opened(FileIdentity::Of(path.native()))
{
}

// An opening that the disk refused leaves the log's index shorter than its first block, which no connection
// can have used, and an empty log: SQLite makes them again as it needs them. A log that holds anything stays.
LibraryFile::~LibraryFile()
{
    m_logGuard.reset();
    m_sql.reset();
    if (m_mode != Connection::Mode::ReadWrite || !isInPlace())
        return;
    constexpr std::int64_t kIndexBlock = 32 << 10;
    const CPath index = m_path.wide() + L"-shm";
    if (CFileUtils::size(index).value_or(0) >= kIndexBlock)
        return;
    CFileUtils::remove(index);
    if (CFileUtils::size(LogOf(m_path)) == 0)
        CFileUtils::remove(LogOf(m_path));
}

std::unique_ptr<Connection> LibraryFile::openReader() const
{
    return OpenReader(m_path, m_opened, readerMode());
}

std::unique_ptr<Connection>
LibraryFile::OpenReader(const CPath& path, const std::optional<FileIdentity>& opened, Connection::Mode mode)
{
    // It would read whatever file has the name now.
    Require(opened && FileIdentity::Of(path.native()) == opened, Status::LibraryMoved);
    auto reader = std::make_unique<Connection>(path, mode);
    reader->execute("PRAGMA cache_size = 16"); // It reads each page once, and the same few buffers stay warm.
    return reader;
}

namespace {

// Checkpoints are the library's, on a thread of the pool: SQLite's own would run inside the commit that
// passes 128 MB of log, which a large change would wait for. So is cutting the log down, which the first
// commit into a log started again does: a change that starts one as a checkpoint ends would wait
// 150 ms in its commit for the kernel to let go of a log of 300 MB. Deleted text is wiped, which recovery
// relies on: it takes every record that it finds.
constexpr const char* kWritingSettings =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA secure_delete = ON;"
    "PRAGMA wal_autocheckpoint = 0; PRAGMA journal_size_limit = -1; PRAGMA cache_size = -8000";

} // namespace

void LibraryFile::prepareForWriting()
{
    m_sql->execute(kWritingSettings);
    m_sql->execute("PRAGMA user_version"); // The first read opens the log.
    m_sql->countLogPages();
    m_logGuard.emplace(m_path);
}

std::unique_ptr<Connection> LibraryFile::OpenWriter(const CPath& path,
                                                    const std::optional<FileIdentity>& opened)
{
    auto writer = std::make_unique<Connection>(path, Connection::Mode::ReadWrite);
    Require(opened && FileIdentity::Of(path.native()) == opened, Status::LibraryMoved);
    writer->execute(kWritingSettings);
    writer->countLogPages();
    return writer;
}

std::int64_t LibraryFile::logSize() const
{
    constexpr std::int64_t kHeader = 32;
    constexpr std::int64_t kPageHeader = 24;
    return m_sql->logPages() == 0 ? 0 : kHeader + m_sql->logPages() * (kPageSize + kPageHeader);
}

void LibraryFile::checkpoint()
{
    m_sql->run("PRAGMA wal_checkpoint(PASSIVE)");
}

void LibraryFile::emptyLog()
{
    m_sql->run("PRAGMA wal_checkpoint(TRUNCATE)");
}

void LibraryFile::copyTo(const CPath& newFile)
{
    m_sql->run("VACUUM INTO ?", newFile.canonical().utf8());
}

void LibraryFile::Create(const CPath& path, const std::function<void(const CPath&)>& write)
{
    Require(!path.exists(), Status::AlreadyExists);
    Require(hasRoomForLog(path), Status::FileAccessDenied); // It would open read-only.
    const CPath staged = Orvane::CP::StagingPathBeside(path.native()).string();
    const auto cleanUp = qScopeGuard([&] {
        CFileUtils::remove(staged);
        RemoveCompanions(staged);
    });
    write(staged);
    JournalInLog(staged);
    MakeDurable(staged);
    Require(!path.exists(), Status::AlreadyExists);
    RemoveCompanions(path); // The log of a library that once had this name would be played into the new one.
    Require(CFileUtils::rename(staged, path), Status::WritePermission);
    MakeDurable(path.get_item(CPath::item_parent));
}

void LibraryFile::JournalInLog(const CPath& file)
{
    Connection(file, Connection::Mode::ReadWrite).execute("PRAGMA journal_mode = WAL");
}

CPath LibraryFile::LogOf(const CPath& path)
{
    return path.wide() + L"-wal";
}

std::vector<CPath> LibraryFile::CompanionsOf(const CPath& path)
{
    std::vector<CPath> companions;
    for (const wchar_t* suffix : {L"-wal", L"-shm", L"-journal"})
        companions.emplace_back(path.wide() + suffix);
    return companions;
}

void LibraryFile::RemoveCompanions(const CPath& path)
{
    for (const CPath& companion : CompanionsOf(path))
        CFileUtils::remove(companion);
}

void MakeDurable(const CPath& path)
{
    RequireWritten(Orvane::CP::FlushToDisk(path.native()));
}

} // namespace Engine
