#pragma once

#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/RecordId.h"
#include "services/Status.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OVServices {

// Creates and finds libraries.
class IDatabaseService : public Orvane::IBase {
public:
    // The longest name, in bytes, that a library that is written may have: SQLite names its log after it,
    // four bytes longer, and file systems take names of 255 bytes at most. A longer one opens read-only.
    static constexpr std::size_t kLongestLibraryName = 251;
    // The longest full path, in bytes, by which SQLite opens a library at all: it keeps room within 512 for
    // its rollback journal's, eight bytes longer.
    static constexpr std::size_t kLongestLibraryPath = 504;

    struct OpenOptions {
        bool readOnly = false;
        bool rebuildDataFolder = false; // Without it, a missing folder answers DataFolderMissing.
    };

    // Never overwrites: AlreadyExists when there is such a file, or a data folder with anything in it.
    virtual Status CreateDatabase(std::string_view path, CBasePtr<IDatabase>& database) = 0;
    // A library that is open for writing, here or elsewhere, answers SharingViolation. One that can't be
    // written opens read-only. It closes with IDatabase::Close, or when nothing of it is held any more.
    virtual Status OpenDatabase(std::string_view path, OpenOptions options, IProgress* progress,
                                CBasePtr<IDatabase>& database) = 0;
    // Until the files of the libraries closed aside have closed, their logs put into them. Opening or making
    // a library waits for them by itself.
    virtual void AwaitClosing() const = 0;
    // Every open library, those without a window too.
    virtual std::vector<CBasePtr<IDatabase>> GetOpenDatabases() const = 0;
    // The open database, library or Trash, that holds a record.
    virtual Status GetDatabase(const RecordId& id, CBasePtr<IDatabase>& database) const = 0;
    // Where the library at a path keeps its files.
    virtual std::string GetDataFolder(std::string_view libraryPath) const = 0;
    virtual CBasePtr<IRecordList> CreateRecordList(std::span<const RecordId> ids = {}) const = 0;
    // Holds the ids themselves, which must all differ, where a copy of a million would touch 8 MB afresh.
    virtual CBasePtr<IRecordList> TakeRecordList(std::vector<RecordId> ids) const = 0;
};

} // namespace OVServices
