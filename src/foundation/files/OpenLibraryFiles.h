#pragma once

#include "foundation/files/FileIdentity.h"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace Orvane::CP {

// Names, while it lives, the files of a library that is open in this process, which nothing written in place
// of a file may replace (`CFileReplacement` asks): the library's own file, known by its identity wherever it
// goes and by whatever path it is reached, and what lies beside it under names of its own, as its log and its
// data folder, known by the folder and the name.
//
// The engine names each library as it opens it, with the companions that lie beside it.
class OpenLibraryFiles {
public:
    OpenLibraryFiles(const std::filesystem::path& library,
                     const std::vector<std::filesystem::path>& companions);
    ~OpenLibraryFiles();
    OpenLibraryFiles(const OpenLibraryFiles&) = delete;
    OpenLibraryFiles& operator=(const OpenLibraryFiles&) = delete;

    // Why the item at `target` mustn't be replaced, as the user is told; empty when it may. `existing` is the
    // item's status, where there is one. Any thread.
    static std::wstring Refusal(const std::filesystem::path& target, const struct stat* existing);
    // The same for whatever is at `target` now, an absolute path.
    static std::wstring Refusal(const std::filesystem::path& target);

private:
    std::wstring m_name;
    FileIdentity m_file;
    FileIdentity m_folder;
    std::vector<std::filesystem::path> m_companionNames;
};

} // namespace Orvane::CP

using Orvane::CP::OpenLibraryFiles;
