/*
 * Takes a file's identity from its stat status; stat follows symbolic links, so a link has the
 * identity of what it points to.
 */
#include "foundation/files/FileIdentity.h"

#include <sys/stat.h>

namespace Orvane::CP {

FileIdentity FileIdentity::Of(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FileIdentity> FileIdentity::Of(const std::filesystem::path& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return Of(status);
}

} // namespace Orvane::CP
