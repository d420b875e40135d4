#pragma once

#include "foundation/files/CPath.h"
#include "services/Status.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane::CP {

// Operations on single files, for any thread. None shows a message, and one that fails changes nothing.
class CFileUtils {
public:
    // Keeps the permissions, the modification time and the extended attributes. False when both paths lead to
    // one file.
    static bool copy(const CPath& source, const CPath& target, bool overwrite = false);
    // Not a folder; of a link, only the link.
    static bool remove(const CPath& path);
    // Moves a file or folder, also to another volume. False when the target exists.
    static bool rename(const CPath& source, const CPath& target);
    // None for a folder or a missing file.
    static std::optional<std::int64_t> size(const CPath& path);
    // A free name of the prefix and eight hexadecimal digits, counting down from the seed (0 for a random
    // one), by default in the private temporary folder. Empty when there is none.
    static CPath temp_file(std::string_view prefix, const CPath& folder = {}, std::uint32_t seed = 0);

    static std::optional<std::string> read(const CPath& path);
    // Hands the file over piece by piece. False when reading fails or `take` answers false.
    static bool read_blocks(const CPath& path, const std::function<bool(std::string_view)>& take);
    // Through a CFileReplacement, whose status tells `why` it failed.
    [[nodiscard]] static bool write(const CPath& path, std::string_view bytes,
                                    OVServices::Status* why = nullptr);
};

using FileTime = std::chrono::system_clock::time_point;

// The modification time.
std::optional<FileTime> GetFileTime(const CPath& path);
bool SetFileTime(const CPath& path, FileTime time);
// a minus b in whole seconds.
long CompareFileTime(FileTime a, FileTime b);

// The CRC-32 of zip, over the whole file.
std::optional<std::uint32_t> CalculateCRC32Sum(const CPath& path);

} // namespace Orvane::CP

using Orvane::CP::CalculateCRC32Sum;
using Orvane::CP::CFileUtils;
using Orvane::CP::CompareFileTime;
using Orvane::CP::FileTime;
using Orvane::CP::GetFileTime;
using Orvane::CP::SetFileTime;
