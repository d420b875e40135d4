#pragma once

#include "engine/store/sql/Connection.h"
#include "engine/store/sql/LockDescriptor.h"
#include "engine/store/sql/LogGuard.h"
#include "foundation/files/FileIdentity.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Engine {

// Keeps other programs, and other openings in this one, from writing a library file. It ends with the
// process, and no program that the process starts shares it.
class FileLock {
public:
    enum class Kind { Reading, Writing };

    // Throws when the file can't be opened at all.
    FileLock(const CPath& file, Kind kind);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return m_descriptor.isLocked(); }

private:
    LockDescriptor m_descriptor;
};

// The room that a log put into the file keeps for the next change when it starts again: half of the library,
// at least 4 MB. A tenth of a library's records, scattered, puts a third of its pages into the log.
std::int64_t LogSizeLimit(std::int64_t librarySize);

// What the checkpoint's connection cuts a log that starts again down to (the library's own cuts nothing), and
// the room that it then gives it. The next change writes fastest over the old frames that the kernel still
// holds in memory, which are kept up to `LogSizeLimit`. But a frame covers the disk's blocks only in part, so
// that writing it over one that the kernel no longer holds reads a block first, on the thread that commits,
// and that costs some fifty times what a new frame does: a log that isn't nearly all in memory is cut to
// nothing, and `KeepRoomForLog` gives it blocks beyond its end that the disk has but that hold nothing yet,
// which the kernel neither reads nor has to find.
std::int64_t LogToKeep(const CPath& path);
void KeepRoomForLog(const CPath& path);

// A library's SQLite file, locked and open. It is read-only when asked to be, when it or its folder is, or
// when its name leaves no room for its log's.

class LibraryFile {
public:
    // Throws SharingViolation when it is to be written and somebody else has it open.
    LibraryFile(const CPath& path, bool readOnly);
    ~LibraryFile();
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    bool isReadOnly() const { return m_mode != Connection::Mode::ReadWrite; }
    // While this reads, another program may be writing.
    bool othersMayWrite() const { return m_mode == Connection::Mode::ReadOnly; }
    Connection& sql() { return *m_sql; }
    // Another connection, for a thread that reads.
    std::unique_ptr<Connection> openReader() const;
    // The same on any thread, even once the library has closed, from what `path`, `identity` and `readerMode`
    // answered: only while the file of that name is still the one opened.
    static std::unique_ptr<Connection>
    OpenReader(const CPath& path, const std::optional<FileIdentity>& opened, Connection::Mode mode);
    // Another connection that writes as this one does, for a change stored on another thread, which counts
    // the log's pages as its commits leave it. Throws LibraryMoved for a file that is no longer the one
    // opened. Any thread.
    static std::unique_ptr<Connection> OpenWriter(const CPath& path,
                                                  const std::optional<FileIdentity>& opened);
    // How such a connection opens the file, for one that is opened on another thread.
    Connection::Mode readerMode() const { return isReadOnly() ? m_mode : Connection::Mode::ReadOnly; }

    // Sets the file up for durable transactions. Not before it is known to be a library that we can write.
    void prepareForWriting();
    // Moves the log's contents into the file, which is then whole by itself.
    void checkpoint();
    // What the log holds as this connection's last commit left it, none once `forgetLog` has been told that
    // another connection puts it into the file. Its file may be longer: what a log that started again keeps.
    std::int64_t logSize() const;
    void forgetLog() { m_sql->forgetLogPages(); }
    // As another connection's commit left it.
    void noteLog(int pages) { m_sql->noteLogPages(pages); }
    // The file's identity as it was opened.
    const std::optional<FileIdentity>& identity() const { return m_opened; }
    // Whether the file is still at its name, not moved, deleted or replaced by another. SQLite keeps the log
    // under that name, for whatever file comes to have it, and plays it into a moved file only by a
    // checkpoint, never as it closes. Any thread.
    bool isInPlace() const { return m_opened && FileIdentity::Of(m_path.native()) == m_opened; }
    // Puts the log into the file, wherever the file is now, and empties it.
    void emptyLog();
    // A consistent, compacted copy.
    void copyTo(const CPath& newFile);

    // Has `write` make a file under the name that it is given, which then becomes `path`, its log already its
    // journal. Never overwrites, nor makes one whose name leaves no room for its log's.
    static void Create(const CPath& path, const std::function<void(const CPath&)>& write);
    // Makes the log the journal of a file that is to become a library, under the name that it has now: it
    // stays so, and switching to it later, under a longer name, would need a rollback journal, whose name
    // adds more to the library's than the log's does and may be longer than the file system takes.
    static void JournalInLog(const CPath& file);
    static CPath LogOf(const CPath& path);
    // The files that SQLite keeps beside a database.
    static std::vector<CPath> CompanionsOf(const CPath& path);
    static void RemoveCompanions(const CPath& path);

private:
    CPath m_path;
    bool m_mayWrite;
    FileLock m_lock;
    Connection::Mode m_mode;
    std::optional<Connection> m_sql; // Closed before the lock goes, by the destructor.
    std::optional<FileIdentity> m_opened;
    std::optional<LogGuard> m_logGuard;
};

// Flushes a file or a folder to the disk, or throws.
void MakeDurable(const CPath& path);

} // namespace Engine
