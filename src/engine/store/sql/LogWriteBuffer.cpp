#include "engine/store/sql/LogWriteBuffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Engine {

namespace {

// Some fifteen frames of 8 KB, which the kernel takes at nearly the speed of one copy: SQLite's own file
// writes less than 128 KB at a time.
constexpr std::size_t kGathered = (128 << 10) - 1;

// Each frame's header is written by itself before its page. Its second word, the size of the file, is zero
// but for a commit's frame.
constexpr std::size_t kFrameHeader = 24;

bool isCommitsHeader(const char* bytes, std::size_t size)
{
    return size == kFrameHeader && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

// What a log's writes that follow one another have gathered.
struct Gathered {
    sqlite3_int64 start = 0;
    std::vector<char> bytes;
    sqlite3_int64 next = -1;  // Where the last write ended.
    bool commitsNext = false; // The last write was a commit's frame header, and its page comes next.
};

// What SQLite opens through this file system: the file as the default file system opened it, when it was
// opened, and for a log what it has gathered.
struct File {
    sqlite3_file base;
    sqlite3_file* inner;
    Gathered* gathered;
};

sqlite3_file* innerOf(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->inner;
}

const sqlite3_io_methods& methodsOf(sqlite3_file* file)
{
    return *innerOf(file)->pMethods;
}

int flush(sqlite3_file* file)
{
    Gathered* const gathered = reinterpret_cast<File*>(file)->gathered;
    if (!gathered || gathered->bytes.empty())
        return SQLITE_OK;
    const int code = methodsOf(file).xWrite(innerOf(file), gathered->bytes.data(),
                                            static_cast<int>(gathered->bytes.size()), gathered->start);
    gathered->bytes.clear();
    return code;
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
    const int closed = methodsOf(file).xClose(opened.inner);
    delete opened.gathered;
    sqlite3_free(opened.inner);
    return flushedCode != SQLITE_OK ? flushedCode : closed;
}

int read(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
{
    if (const Gathered* gathered = reinterpret_cast<File*>(file)->gathered;
        gathered && !gathered->bytes.empty() && offset + amount > gathered->start &&
        offset < gathered->start + static_cast<sqlite3_int64>(gathered->bytes.size())) {
        if (const int code = flush(file); code != SQLITE_OK)
            return code;
    }
    return methodsOf(file).xRead(innerOf(file), into, amount, offset);
}

// Only what follows the last write is gathered: a write elsewhere, as SQLite's own rewriting of the frames'
// headers as a commit ends, goes after what was gathered, as SQLite wrote them, and straight to the file.
int gather(sqlite3_file* file, Gathered& gathered, const char* bytes, std::size_t size, sqlite3_int64 offset)
{
    const bool follows = offset == std::exchange(gathered.next, offset + static_cast<sqlite3_int64>(size));
    if (follows && !gathered.bytes.empty() && gathered.bytes.size() + size <= kGathered) {
        gathered.bytes.insert(gathered.bytes.end(), bytes, bytes + size);
        return SQLITE_OK;
    }
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    if (follows && size < kGathered) {
        try {
            gathered.bytes.reserve(kGathered);
            gathered.bytes.assign(bytes, bytes + size);
            gathered.start = offset;
            return SQLITE_OK;
        } catch (const std::bad_alloc&) {
            // Written as SQLite writes it.
        }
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
