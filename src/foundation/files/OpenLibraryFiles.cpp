/*
 * Keeps a process-wide list of the open libraries and checks against it whether a path may be
 * replaced. Each object enters itself when constructed and leaves when destroyed, and one mutex
 * guards the list. A library's file is matched by identity alone, a companion by its name together
 * with its folder's identity, so a companion is protected even before it exists.
 */
#include "foundation/files/OpenLibraryFiles.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace Orvane::CP {
namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: a library may be let go of while the process ends.
std::vector<const OpenLibraryFiles*>& registry()
{
    static auto* const libraries = new std::vector<const OpenLibraryFiles*>;
    return *libraries;
}

} // namespace

OpenLibraryFiles::OpenLibraryFiles(const std::filesystem::path& library,
                                   const std::vector<std::filesystem::path>& companions)
    : m_name(Common::UTF8ToWide(library.filename().native()))
{
    // Identities are read once, here. One that can't be read stays all zeros, which Refusal takes
    // as unknown and never as a match.
    m_file = FileIdentity::Of(library).value_or(FileIdentity{});
    m_folder = FileIdentity::Of(library.parent_path()).value_or(FileIdentity{});
    for (const std::filesystem::path& companion : companions)
        m_companionNames.push_back(companion.filename());
    // Entered last, with the fields filled in, because Refusal on another thread may read them as
    // soon as the lock is released.
    const std::scoped_lock lock(registryMutex());
    registry().push_back(this);
}

OpenLibraryFiles::~OpenLibraryFiles()
{
    // Waits for a Refusal under way, which may be reading this object's fields; they are destroyed
    // only after this body.
    const std::scoped_lock lock(registryMutex());
    std::erase(registry(), this);
}

std::wstring OpenLibraryFiles::Refusal(const std::filesystem::path& target, const struct stat* existing)
{
    const std::filesystem::path name = target.filename();
    std::optional<FileIdentity> folder; // Asked for only when a name matches, as few targets' do.
    const std::scoped_lock lock(registryMutex());
    for (const OpenLibraryFiles* library : registry()) {
        if (existing && library->m_file != FileIdentity{} && FileIdentity::Of(*existing) == library->m_file)
            return Common::wLocalString(
                "“%1” is a library that is open, so it can't be replaced. Choose another name.",
                library->m_name);
        if (std::ranges::find(library->m_companionNames, name) == library->m_companionNames.end())
            continue;
        // Read at most once a call. A failure is kept as zeros too, so it isn't tried again for
        // the next library.
        if (!folder)
            folder = FileIdentity::Of(target.parent_path()).value_or(FileIdentity{});
        if (*folder == library->m_folder && *folder != FileIdentity{})
            return Common::wLocalString(
                "“%1” belongs to “%2”, a library that is open, so it can't be replaced. Choose another name.",
                Common::UTF8ToWide(name.native()), library->m_name);
    }
    return {};
}

std::wstring OpenLibraryFiles::Refusal(const std::filesystem::path& target)
{
    struct stat existing{};
    // stat follows links, so a symbolic link to an open library is refused like the library
    // itself. Where it fails, only the companions are checked.
    return Refusal(target, ::stat(target.c_str(), &existing) == 0 ? &existing : nullptr);
}

} // namespace Orvane::CP
