#include "engine/store/sql/LogGuard.h"

#include <functional>

#include <fcntl.h>

namespace Engine {
namespace {

struct ByteRange {
    off_t start, length;
};

// From SQLite's descriptions of its file format and of the log's index.
constexpr ByteRange kDatabaseInUse{0x40000002, 510};
constexpr ByteRange kIndexInUse{128, 1};

// Where the file system has no such locks, SQLite's own are all that we have.
bool setLock(int descriptor, short type, ByteRange range)
{
    struct flock lock{.l_type = type, .l_whence = SEEK_SET, .l_start = range.start, .l_len = range.length};
    return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

std::function<bool(int)> lockToRead(ByteRange range)
{
    return [range](int descriptor) { return setLock(descriptor, F_RDLCK, range); };
}

void unlock(int descriptor)
{
    setLock(descriptor, F_UNLCK, {0, 0});
}

} // namespace

LogGuard::LogGuard(const CPath& database)
    : m_database(database.utf8(), lockToRead(kDatabaseInUse), unlock),
      m_index(database.utf8() + "-shm", lockToRead(kIndexInUse), unlock)
{
}

} // namespace Engine
