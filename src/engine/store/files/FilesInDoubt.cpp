#include "engine/store/files/FilesInDoubt.h"

#include "engine/core/Guard.h"
#include "engine/store/Library.h"
#include "engine/store/files/FileUse.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"

#include <atomic>
#include <charconv>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace Engine {

namespace {

// Not the staging prefix, whose abandoned items go unread.
constexpr std::string_view kPrefix = ".qmdoubt-";

std::atomic<unsigned> notesMade = 0;

} // namespace

FilesInDoubt::FilesInDoubt(const Library& library)
    : m_path(library.dataFolder().path().native() /
             (std::string(kPrefix) + Orvane::CP::StagingOwner() + '-' + std::to_string(++notesMade)))
{
    // Made again, it would take the files away from the others of the library, wherever they have gone.
    Require(library.dataFolder().path().is_directory(), Status::DataFolderMissing);
    m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    RequireWritten(m_descriptor >= 0);
}

FilesInDoubt::~FilesInDoubt()
{
    ::close(m_descriptor);
    ::unlink(m_path.c_str());
}

// A line each, written at once: what a killed program wrote is the system's, and so is read by the next.
void FilesInDoubt::note(const FileLink& link)
{
    const std::string line = std::to_string(static_cast<int>(link.field)) + ' ' + link.text + '\n';
    RequireWritten(::write(m_descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size()));
}

void FilesInDoubt::ReleaseAbandoned(const Library& library)
{
    for (const CPath& item : CDir(library.dataFolder().path())) {
        if (!Orvane::CP::IsAbandoned(item.get_item(CPath::item_name).utf8(), kPrefix))
            continue;
        std::ifstream noted(item.native());
        for (std::string line; std::getline(noted, line);) {
            int field = 0;
            const auto [end, failure] = std::from_chars(line.data(), line.data() + line.size(), field);
            // A line cut short by the kill names no file that was made.
            if (failure == std::errc() && *end == ' ' && noted.good())
                (void)Guard([&] { ReleaseFile(library, {static_cast<Field>(field), std::string(end + 1)}); });
        }
        CFileUtils::remove(item);
    }
}

} // namespace Engine
