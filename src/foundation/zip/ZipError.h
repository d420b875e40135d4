#pragma once

#include "foundation/files/CPath.h"
#include "services/Status.h"

#include <stdexcept>

// What the zip reader and writer throw. Its text is for the user, and names the file.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static ZipError openingArchive(const CPath& archive);
    // The archive's bytes could not be written, for the reason that the failed write gave.
    static ZipError writingArchive(const CPath& archive, OVServices::Status why);
    // The text of the key, followed by the quoted path.
    static ZipError aboutFile(std::string_view key, const std::filesystem::path& file);
};

// Throws for a negative result of minizip.
void FailZipError_(int code, const CPath& archive);
