/*
 * Builds the user's messages for failed zip work from localized texts and the path concerned. The
 * factory functions return an error for the caller to throw, while FailZipError_ checks a minizip
 * result and throws by itself.
 */
#include "foundation/zip/ZipError.h"

#include "foundation/strings/LocalString.h"

#include <minizip/zip.h>

namespace {

const char* keyFor(int code)
{
    // ZIP_ERRNO has no case of its own and takes the general text, which writingArchive relies on
    // for whatever isn't a full disk.
    switch (code) {
    case ZIP_PARAMERROR: return "IDS_ZIP_PARAM_ERROR";
    case ZIP_BADZIPFILE: return "IDS_ZIP_BAD_ZIPFILE";
    case ZIP_INTERNALERROR: return "IDS_ZIP_INTERNAL_ERROR";
    default: return "IDS_ZIP_ERROR_NO";
    }
}

} // namespace

ZipError ZipError::openingArchive(const CPath& archive)
{
    // Only the closing parenthesis is added, so the localized text has to bring the opening one.
    return ZipError(Common::LocalString("IDS_ZIP_MODE_CREATE_ERR") + archive.utf8() + ')');
}

ZipError ZipError::writingArchive(const CPath& archive, OVServices::Status why)
{
    return ZipError(
        Common::LocalString(why == OVServices::Status::DiskFull ? "IDS_ZIP_DISK_FULL" : keyFor(ZIP_ERRNO)) +
        "\r(" + archive.utf8() + ')');
}

ZipError ZipError::aboutFile(std::string_view key, const std::filesystem::path& file)
{
    return ZipError(Common::LocalString(key) + " \"" + file.native() + "\".");
}

void FailZipError_(int code, const CPath& archive)
{
    // Zero and positive results pass. An empty path, as for an archive in memory, leaves out the
    // parenthesis.
    if (code < 0)
        throw ZipError(Common::LocalString(keyFor(code)) +
                       (archive.empty() ? "" : "\r(" + archive.utf8() + ')'));
}
