#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

struct stat;

namespace Orvane::CP {

// What tells a file from any other that comes to have its name, and from itself under another name: its
// device and number.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool operator==(const FileIdentity&) const = default;

    static FileIdentity Of(const struct stat& status);
    // None when nothing is at the path, or it can't be reached; errno says which.
    static std::optional<FileIdentity> Of(const std::filesystem::path& path);
};

} // namespace Orvane::CP

using Orvane::CP::FileIdentity;
