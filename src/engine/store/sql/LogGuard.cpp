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
std::function<bool(int)> lockToRead(ByteRange range)
{
    return [range](int descriptor) {
        struct flock lock{
            .l_type = F_RDLCK, .l_whence = SEEK_SET, .l_start = range.start, .l_len = range.length};
        return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
    };
}

} // namespace

LogGuard::LogGuard(const CPath& database)
    : m_database(database.utf8(), lockToRead(kDatabaseInUse)),
      m_index(database.utf8() + "-shm", lockToRead(kIndexInUse))
{
}

} // namespace Engine
