#include "engine/store/sql/LogWriteBuffer.h"

#include "engine/store/sql/PageHandOver.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

namespace Engine {

namespace {

// Some fifteen frames of 8 KB, which the kernel takes at nearly the speed of one copy: SQLite's own file
// writes less than 128 KB at a time.
constexpr std::size_t kGathered = (128 << 10) - 1;
// What gathers before the thread is handed it, where it has written what it had: twice as much at each
// hand-over since the last flush, from some fifteen frames up to a megabyte. Woken for each 128 KB, the
// thread took the connection of a change of a million records some 15,000 wake-ups, about 8 % of its time;
// handed a megabyte from the first, it had little of a change of a few megabytes to write beside it, and the
// commit wrote the rest.
constexpr std::size_t kMostHandedOver = 1 << 20;
// While the thread writes, up to this much gathers rather than waiting for it.
constexpr std::size_t kMostGathered = 4 << 20;

// Each frame's header is written by itself before its page. Its second word, the size of the file, is zero
// but for a commit's frame.
constexpr std::size_t kFrameHeader = 24;

bool isCommitsHeader(const char* bytes, std::size_t size)
{
    return size == kFrameHeader && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

// Room for what a log gathers, mapped from the system as a whole: a vector grown to a few megabytes and
// freed has the C library keep blocks of that size in its heap from then on, which took the engine's memory
// at the end of its benchmark up by a tenth. Only the pages written to take memory.
class Bytes {
public:
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { release(); }

    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }
    void swap(Bytes& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_most, other.m_most);
    }

    // False where it has no room, or none could be mapped.
    bool append(const char* bytes, std::size_t size)
    {
        if (m_size + size > kMostGathered)
            return false;
        if (!m_data) {
            void* const mapped =
                ::mmap(nullptr, kMostGathered, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                return false;
            m_data = static_cast<char*>(mapped);
        }
        std::memcpy(m_data + m_size, bytes, size);
        m_size += size;
        m_most = std::max(m_most, m_size);
        return true;
    }

    // What a large change gathered is kept no longer than the change.
    void releaseIfGrown()
    {
        if (m_most > kGathered)
            release();
    }

private:
    void release()
    {
        if (m_data)
            ::munmap(m_data, kMostGathered);
        m_data = nullptr;
        m_size = m_most = 0;
    }

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_most = 0;
};

// What a log's writes that follow one another have gathered, and the thread that hands what was gathered
// before to the kernel meanwhile: the kernel's part of those writes, taking pages for a growing file among
// them, was 6 to 9 % of what the connection of a change of a million records did.
struct Gathered {
    sqlite3_int64 start = 0;
    Bytes bytes;
    sqlite3_int64 next = -1;              // Where the last write ended.
    std::size_t handedOverAt = kGathered; // Grows as the writes follow one another.
    bool commitsNext = false; // The last write was a commit's frame header, and its page comes next.

    std::mutex mutex;
    std::condition_variable changed;
    Bytes writing; // Handed over, and not yet in the file while `busy`.
    sqlite3_int64 writingStart = 0;
    std::atomic<bool> busy = false;
    bool taken = false; // By the thread or the connection, which writes it.
    bool ending = false;
    int failure = SQLITE_OK; // Of the thread's last write, answered to the next call that waits for it.
    int failureErrno = 0;
    std::thread thread;
};

// What SQLite opens through this file system: the file as the default file system opened it, when it was
// opened, and for a log what it has gathered.
struct File {
    sqlite3_file base;
    sqlite3_file* inner;
    Gathered* gathered;
    bool library; // The library's file, whose pages may be handed over.
};

sqlite3_file* innerOf(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->inner;
}

const sqlite3_io_methods& methodsOf(sqlite3_file* file)
{
    return *innerOf(file)->pMethods;
}

// SQLite's own file writes less than 128 KB of a call, and drops the rest.
int writeInPieces(sqlite3_file* file, const Bytes& bytes, sqlite3_int64 offset)
{
    for (std::size_t done = 0; done < bytes.size(); done += kGathered) {
        const std::size_t piece = std::min(kGathered, bytes.size() - done);
        if (const int code =
                methodsOf(file).xWrite(innerOf(file), bytes.data() + done, static_cast<int>(piece),
                                       offset + static_cast<sqlite3_int64>(done));
            code != SQLITE_OK)
            return code;
    }
    return SQLITE_OK;
}

// Writes what was handed over, on whichever thread takes it first, so that the connection never waits for
// the thread to be given a processor. Called and answers with the lock held.
void writeTaken(sqlite3_file* file, Gathered& gathered, std::unique_lock<std::mutex>& lock)
{
    gathered.taken = true;
    lock.unlock();
    const int code = writeInPieces(file, gathered.writing, gathered.writingStart);
    const int error = errno;
    lock.lock();
    gathered.failure = code;
    gathered.failureErrno = error;
    gathered.taken = false;
    gathered.busy = false;
    gathered.changed.notify_all();
}

// Until what was handed over is written. Answers how that went, once.
int awaitWriting(sqlite3_file* file, Gathered& gathered)
{
    std::unique_lock lock(gathered.mutex);
    if (gathered.busy && !gathered.taken)
        writeTaken(file, gathered, lock);
    gathered.changed.wait(lock, [&] { return !gathered.busy; });
    if (gathered.failure != SQLITE_OK)
        errno = gathered.failureErrno; // As SQLite reads it after a failed write.
    return std::exchange(gathered.failure, SQLITE_OK);
}

void writeHandedOver(sqlite3_file* file, Gathered& gathered)
{
    std::unique_lock lock(gathered.mutex);
    for (;;) {
        gathered.changed.wait(lock, [&] { return (gathered.busy && !gathered.taken) || gathered.ending; });
        if (!gathered.busy || gathered.taken)
            return;
        writeTaken(file, gathered, lock);
    }
}

// Writes what was gathered, after what the thread was handed before it.
int flush(sqlite3_file* file)
{
    Gathered* const gathered = reinterpret_cast<File*>(file)->gathered;
    if (!gathered)
        return SQLITE_OK;
    const int handed = awaitWriting(file, *gathered);
    gathered->handedOverAt = kGathered;
    if (gathered->bytes.empty())
        return handed;
    const int code = writeInPieces(file, gathered->bytes, gathered->start);
    gathered->bytes.clear();
    gathered->bytes.releaseIfGrown();
    gathered->writing.releaseIfGrown();
    return handed != SQLITE_OK ? handed : code;
}

// Hands what was gathered to the thread, once it has written what it had, and gathers into the other buffer
// meanwhile. Without a thread it is written at once.
int handOver(sqlite3_file* file, Gathered& gathered)
{
    if (gathered.bytes.empty())
        return SQLITE_OK;
    if (!gathered.thread.joinable()) {
        try {
            gathered.thread = std::thread([file, &gathered] { writeHandedOver(file, gathered); });
        } catch (const std::system_error&) {
            return flush(file);
        }
    }
    if (const int code = awaitWriting(file, gathered); code != SQLITE_OK)
        return code;
    const std::scoped_lock lock(gathered.mutex);
    gathered.writing.swap(gathered.bytes);
    gathered.writingStart = gathered.start;
    gathered.bytes.clear();
    gathered.handedOverAt = std::min(kMostHandedOver, 2 * gathered.handedOverAt);
    gathered.busy = true;
    gathered.changed.notify_all();
    return SQLITE_OK;
}

// Flushes before what may look at what was written.
template <auto Method, class... Arguments>
int flushed(sqlite3_file* file, Arguments... arguments)
{
    const int code = flush(file);
    return code != SQLITE_OK ? code : (methodsOf(file).*Method)(innerOf(file), arguments...);
}

template <auto Method, class... Arguments>
auto passed(sqlite3_file* file, Arguments... arguments)
{
    return (methodsOf(file).*Method)(innerOf(file), arguments...);
}

int close(sqlite3_file* file)
{
    auto& opened = *reinterpret_cast<File*>(file);
    const int flushedCode = flush(file);
    if (Gathered* const gathered = opened.gathered; gathered && gathered->thread.joinable()) {
        {
            const std::scoped_lock lock(gathered->mutex);
            gathered->ending = true;
        }
        gathered->changed.notify_all();
        gathered->thread.join();
    }
    const int closed = methodsOf(file).xClose(opened.inner);
    delete opened.gathered;
    sqlite3_free(opened.inner);
    return flushedCode != SQLITE_OK ? flushedCode : closed;
}

bool overlaps(sqlite3_int64 start, std::size_t size, sqlite3_int64 offset, int amount)
{
    return size > 0 && offset + amount > start && offset < start + static_cast<sqlite3_int64>(size);
}

int read(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
{
    const bool library = reinterpret_cast<File*>(file)->library;
    if (library && PageHandOver::Take(into, amount, offset))
        return SQLITE_OK;
    if (Gathered* const gathered = reinterpret_cast<File*>(file)->gathered) {
        bool pending = overlaps(gathered->start, gathered->bytes.size(), offset, amount);
        if (!pending) {
            const std::scoped_lock lock(gathered->mutex);
            pending =
                gathered->busy && overlaps(gathered->writingStart, gathered->writing.size(), offset, amount);
        }
        if (pending) {
            if (const int code = flush(file); code != SQLITE_OK)
                return code;
        }
    }
    const int code = methodsOf(file).xRead(innerOf(file), into, amount, offset);
    if (library && code == SQLITE_OK)
        PageHandOver::Read(into, amount, offset);
    return code;
}

// Only what follows the last write is gathered: a write elsewhere, as SQLite's own rewriting of the frames'
// headers as a commit ends, goes after what was gathered, as SQLite wrote them, and straight to the file.
int gather(sqlite3_file* file, Gathered& gathered, const char* bytes, std::size_t size, sqlite3_int64 offset)
{
    const bool follows = offset == std::exchange(gathered.next, offset + static_cast<sqlite3_int64>(size));
    // While the thread writes, more gathers rather than waiting for it.
    if (const std::size_t room =
            gathered.busy.load(std::memory_order_relaxed) ? kMostGathered : gathered.handedOverAt;
        follows && !gathered.bytes.empty() && gathered.bytes.size() + size <= room) {
        gathered.bytes.append(bytes, size);
        return SQLITE_OK;
    }
    if (const int code = follows ? handOver(file, gathered) : flush(file); code != SQLITE_OK)
        return code;
    if (follows && size < kGathered) {
        if (gathered.bytes.append(bytes, size)) {
            gathered.start = offset;
            return SQLITE_OK;
        }
        // Without room it is written as SQLite writes it, after what was handed over.
        if (const int code = flush(file); code != SQLITE_OK)
            return code;
    }
    return methodsOf(file).xWrite(innerOf(file), bytes, static_cast<int>(size), offset);
}

// A commit is in the file, as without gathering, once SQLite has written its frame: other connections read
// it then, synced or not, and a kill leaves it.
int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    Gathered* const gathered = reinterpret_cast<File*>(file)->gathered;
    if (!gathered)
        return methodsOf(file).xWrite(innerOf(file), data, amount, offset);
    const auto* const bytes = static_cast<const char*>(data);
    const auto size = static_cast<std::size_t>(amount);
    const bool commits = std::exchange(gathered->commitsNext, isCommitsHeader(bytes, size));
    const int code = gather(file, *gathered, bytes, size, offset);
    return code == SQLITE_OK && commits ? flush(file) : code;
}

// The same methods for each version of them that the default file system's files may have.
constexpr sqlite3_io_methods methodsOfVersion(int version)
{
    return {version,
            close,
            read,
            write,
            flushed<&sqlite3_io_methods::xTruncate, sqlite3_int64>,
            flushed<&sqlite3_io_methods::xSync, int>,
            flushed<&sqlite3_io_methods::xFileSize, sqlite3_int64*>,
            passed<&sqlite3_io_methods::xLock, int>,
            passed<&sqlite3_io_methods::xUnlock, int>,
            passed<&sqlite3_io_methods::xCheckReservedLock, int*>,
            flushed<&sqlite3_io_methods::xFileControl, int, void*>,
            passed<&sqlite3_io_methods::xSectorSize>,
            passed<&sqlite3_io_methods::xDeviceCharacteristics>,
            passed<&sqlite3_io_methods::xShmMap, int, int, int, void volatile**>,
            passed<&sqlite3_io_methods::xShmLock, int, int, int>,
            passed<&sqlite3_io_methods::xShmBarrier>,
            passed<&sqlite3_io_methods::xShmUnmap, int>,
            flushed<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>,
            passed<&sqlite3_io_methods::xUnfetch, sqlite3_int64, void*>};
}

constexpr sqlite3_io_methods kMethods[] = {methodsOfVersion(1), methodsOfVersion(2), methodsOfVersion(3)};

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto& opened = *reinterpret_cast<File*>(file);
    opened = {};
    sqlite3_vfs* const inner = sqlite3_vfs_find(nullptr);
    std::unique_ptr<sqlite3_file, decltype(&sqlite3_free)> innerFile(
        static_cast<sqlite3_file*>(sqlite3_malloc(inner->szOsFile)), sqlite3_free);
    if (!innerFile)
        return SQLITE_NOMEM;
    innerFile->pMethods = nullptr;
    const int code = inner->xOpen(inner, name, innerFile.get(), flags, outFlags);
    const sqlite3_io_methods* const methods = innerFile->pMethods;
    if (!methods)
        return code;
    const int version = std::clamp(methods->iVersion, 1, 3);
    opened.inner = innerFile.release();
    opened.base.pMethods = &kMethods[version - 1]; // To close it, whether it opened or not.
    if (code == SQLITE_OK && (flags & SQLITE_OPEN_WAL))
        opened.gathered = new (std::nothrow) Gathered; // Without it the log is written as SQLite writes it.
    opened.library = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    return code;
}

sqlite3_vfs made()
{
    sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
    vfs.szOsFile = sizeof(File);
    vfs.zName = "quillmark-log-writes";
    vfs.pNext = nullptr;
    vfs.xOpen = open;
    return vfs;
}

} // namespace

const char* LogWriteBuffer::Vfs()
{
    static sqlite3_vfs vfs = made();
    [[maybe_unused]] static const int registered = sqlite3_vfs_register(&vfs, 0);
    return vfs.zName;
}

} // namespace Engine
