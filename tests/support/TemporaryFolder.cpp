/*
 * Writes and reads whole files as unchanged bytes.
 */
#include "support/TemporaryFolder.h"

#include <fstream>
#include <sstream>

CPath TemporaryFolder::write(const CPath& name, std::string_view bytes) const
{
    const CPath file = path() / name;
    std::filesystem::create_directories(file.native().parent_path());
    // The unnamed stream closes with this statement, so the file is complete when its path is
    // returned.
    std::ofstream(file.native(), std::ios::binary) << bytes;
    return file;
}

std::string ContentsOf(const CPath& file)
{
    std::ostringstream bytes;
    bytes << std::ifstream(file.native(), std::ios::binary).rdbuf();
    return bytes.str();
}
