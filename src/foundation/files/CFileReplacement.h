#pragma once

#include "foundation/files/CPath.h"
#include "services/Status.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace Orvane::CP {

// The one way to write a file: beside its target, and renamed over it by commit. Until then the target is
// untouched, and without a commit nothing is left behind. An existing target keeps its permissions, a link
// is written through, and a read-only file is not replaced, nor a file of a library that is open here
// (`OpenLibraryFiles`).
//
// Failures are remembered, so it is enough to check commit.
class CFileReplacement {
public:
    // Later: the caller flushes many files at once with FlushAllToDisk, before anything relies on them; each
    // starts on its way to the disk when it is committed.
    enum class Flush { OnCommit, Later };

    // What a writer clears of what stopped programs left: the folder where it makes its file, and once in a
    // while the target's own, where earlier writers made theirs; or, for a target in a folder of so many
    // files that listing it would cost far more than the write, and whose own writers clear it, the staging
    // folder alone.
    enum class Clearing { BothFolders, StagingFolderOnly };

    // With `stagingFolder`, the new file is made there rather than beside the target, where that folder is on
    // the target's file system, so that the rename stays one step: a file of a library's data folder is made
    // at the folder's top, where the next file that comes in, or opening the library, clears what a stopped
    // program left, as `DataFolder::stage` does.
    explicit CFileReplacement(const CPath& target, Flush flush = Flush::OnCommit,
                              const std::filesystem::path& stagingFolder = {},
                              Clearing clearing = Clearing::BothFolders);
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    bool ok() const { return m_error == 0; }
    // The system's reason for the failure.
    std::string error() const;
    // The same as the engine tells it, from the moment of the failure: a full disk, or else a file that can't
    // be written.
    OVServices::Status status() const;
    // Why the target is one that nothing may replace, as the user is told: a library that is open, or a part
    // of one. Empty for any other failure.
    const std::wstring& refusal() const { return m_refusal; }

    bool write(std::string_view bytes);
    // Where the next bytes go, and a move of it (`origin` as fseek's), for a writer that comes back to fill
    // in what it left room for.
    std::uint64_t position() const;
    bool seek(std::int64_t offset, int origin = SEEK_SET);
    // The new file, at first empty, for a library that wants to write it by name instead.
    CPath path() const { return m_temporary.native(); }
    [[nodiscard]] bool commit();

private:
    bool check(bool succeeded);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::FILE* m_file = nullptr;
    int m_error = 0;
    std::wstring m_refusal;
    Flush m_flush;
};

// Returns when a file's contents, or a folder's list of names, are on the disk.
[[nodiscard]] bool FlushToDisk(const std::filesystem::path& item);
// As FlushToDisk, for each item, several at a time. Only these are waited for, not all that was written to
// their file system.
[[nodiscard]] bool FlushAllToDisk(const std::vector<std::filesystem::path>& items);
// As FlushAllToDisk, for each file and folder below `folder`, the folder, and the folder that holds it, which
// received its name; links are not followed. What a copy needs before it takes the place of another.
[[nodiscard]] bool FlushTreeToDisk(const std::filesystem::path& folder);
// How many items this process has flushed so far: what tests see of what a step waited for, which its time
// can't tell on a disk that a cache answers.
std::uint64_t FlushedSoFar();

// Who makes a staging item, as its name tells: this machine's name, '@', and the id of a process here, by
// default this one. A folder may be shared between machines, whose process ids mean nothing here.
std::string StagingOwner(pid_t process = ::getpid());

// The prefix of staging names, after which comes their owner.
inline constexpr std::string_view kStagingPrefix = ".qm-";

// A hidden, random name in the folder of `target`, under which to build what will replace it. The name holds
// the owner after kStagingPrefix, for RemoveAbandoned.
std::filesystem::path StagingPathBeside(const std::filesystem::path& target);
// The same in a folder of the caller's choice, on the same file system as the target.
std::filesystem::path StagingPathIn(const std::filesystem::path& folder);

// Whether a name of the form PREFIX, owner, '-', anything belongs to a process of this machine that has
// ended, so that no one will finish the work that it stands for.
bool IsAbandoned(std::string_view name, std::string_view prefix);

// Removes from the folder the abandoned items of the prefix: work that was stopped half done. `keep` may
// spare an item.
void RemoveAbandoned(const std::filesystem::path& folder, std::string_view prefix,
                     const std::function<bool(const std::filesystem::path&)>& keep = {});

} // namespace Orvane::CP

using Orvane::CP::CFileReplacement;
