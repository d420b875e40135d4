#include "engine/store/sql/LibraryFile.h"

#include "engine/core/Guard.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"

#include <QScopeGuard>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Engine {

namespace {

int openToRead(const CPath& path)
{
    const int descriptor = ::open(path.utf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw std::system_error(errno, std::generic_category());
    return descriptor;
}

bool isWritable(const CPath& path)
{
    return ::faccessat(AT_FDCWD, path.utf8().c_str(), W_OK, AT_EACCESS) == 0;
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

// How long a writer waits for a lock that no running program holds.
constexpr auto kLeftLockWait = std::chrono::seconds(10);

bool isRunning(pid_t process)
{
    return ::kill(process, 0) == 0 || errno == EPERM;
}

// Whether the file's lock is held, but by no program that runs: one that was killed just as it started
// another leaves its lock to that one until it runs its program, which is soon. The system lists each lock
// under the program that took it, and under none once that has ended.
bool isLeftByStoppedProgram(int descriptor)
{
    struct stat file = {};
    if (::fstat(descriptor, &file) != 0)
        return false;
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    bool left = false;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, type, mode, access, inode;
        pid_t owner = 0;
        if (!(fields >> number >> type >> mode >> access >> owner >> inode) || type != "FLOCK" || inode != id)
            continue;
        // A lock listed with no program of this machine, as a network file system lists another machine's, is
        // taken as held.
        if (owner <= 0 || isRunning(owner))
            return false;
        left = true;
    }
    return left;
}

} // namespace

FileLock::FileLock(const CPath& file, Kind kind) : m_descriptor(openToRead(file))
{
    // On a file system without such locks, SQLite's own still keep each transaction whole.
    const auto take = [&] {
        return ::flock(m_descriptor, (kind == Kind::Writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ||
               errno != EWOULDBLOCK;
    };
    m_held = take();
    if (kind != Kind::Writing)
        return;
    for (const auto until = std::chrono::steady_clock::now() + kLeftLockWait;
         !m_held && std::chrono::steady_clock::now() < until && isLeftByStoppedProgram(m_descriptor);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_held = take();
    }
}

FileLock::~FileLock()
{
    ::flock(m_descriptor, LOCK_UN); // A child that has been forked but not yet started shares the descriptor.
    ::close(m_descriptor);
}

LibraryFile::LibraryFile(const CPath& path, bool readOnly)
    : m_path(path),
      m_mayWrite(!readOnly && isWritable(path) && isWritable(path.get_item(CPath::item_parent))),
      m_lock(path, m_mayWrite ? FileLock::Kind::Writing : FileLock::Kind::Reading),
      m_mode(modeFor(path, m_mayWrite, m_lock)),
      m_sql(path, m_mode)
{
}

std::unique_ptr<Connection> LibraryFile::openReader() const
{
    auto reader = std::make_unique<Connection>(m_path, isReadOnly() ? m_mode : Connection::Mode::ReadOnly);
    reader->execute("PRAGMA cache_size = 16"); // It reads each page once, and the same few buffers stay warm.
    return reader;
}

void LibraryFile::prepareForWriting()
{
    // Checkpoints are the library's, on a thread of the pool: SQLite's own would run inside the commit that
    // passes 128 MB of log, which a large change would wait for. Deleted text is wiped, which recovery relies
    // on: it takes every record that it finds.
    m_sql.execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA secure_delete = ON;"
                  "PRAGMA wal_autocheckpoint = 0; PRAGMA journal_size_limit = " +
                  std::to_string(kLogSizeLimit) +
                  ";"
                  "PRAGMA cache_size = -8000");
    m_sql.execute("PRAGMA user_version"); // The first read opens the log.
    m_logGuard.emplace(m_path);
}

void LibraryFile::checkpoint()
{
    m_sql.run("PRAGMA wal_checkpoint(PASSIVE)");
}

void LibraryFile::copyTo(const CPath& newFile)
{
    m_sql.run("VACUUM INTO ?", newFile.canonical().utf8());
}

void LibraryFile::Create(const CPath& path, const std::function<void(const CPath&)>& write)
{
    Require(!path.exists(), Status::AlreadyExists);
    const CPath staged = Orvane::CP::StagingPathBeside(path.native()).string();
    const auto cleanUp = qScopeGuard([&] {
        CFileUtils::remove(staged);
        RemoveCompanions(staged);
    });
    write(staged);
    MakeDurable(staged);
    Require(!path.exists(), Status::AlreadyExists);
    RemoveCompanions(path); // The log of a library that once had this name would be played into the new one.
    Require(CFileUtils::rename(staged, path), Status::WritePermission);
    MakeDurable(path.get_item(CPath::item_parent));
}

CPath LibraryFile::LogOf(const CPath& path)
{
    return path.wide() + L"-wal";
}

void LibraryFile::RemoveCompanions(const CPath& path)
{
    for (const wchar_t* suffix : {L"-wal", L"-shm", L"-journal"})
        CFileUtils::remove(path.wide() + suffix);
}

void MakeDurable(const CPath& path)
{
    RequireWritten(Orvane::CP::FlushToDisk(path.native()));
}

} // namespace Engine
