#include "engine/store/sql/LogGuard.h"

#include <fcntl.h>
#include <unistd.h>

namespace Engine {
namespace {

struct ByteRange {
    off_t start, length;
};

// From SQLite's descriptions of its file format and of the log's index.
constexpr ByteRange kDatabaseInUse{0x40000002, 510};
constexpr ByteRange kIndexInUse{128, 1};
constexpr ByteRange kWholeFile{0, 0};

// Where the file system has no such locks, SQLite's own are all that we have.
void setLock(int descriptor, short type, ByteRange range)
{
    struct flock lock{.l_type = type, .l_whence = SEEK_SET, .l_start = range.start, .l_len = range.length};
    ::fcntl(descriptor, F_OFD_SETLK, &lock);
}

int openLocked(const std::string& path, ByteRange range)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0)
        setLock(descriptor, F_RDLCK, range);
    return descriptor;
}

} // namespace

LogGuard::LogGuard(const CPath& database)
    : m_descriptors{openLocked(database.utf8(), kDatabaseInUse),
                    openLocked(database.utf8() + "-shm", kIndexInUse)}
{
}

LogGuard::~LogGuard()
{
    for (const int descriptor : m_descriptors) {
        if (descriptor < 0)
            continue;
        setLock(descriptor, F_UNLCK, kWholeFile); // A child that has not yet started shares the descriptor.
        ::close(descriptor);
    }
}

} // namespace Engine
