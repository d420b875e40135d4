#pragma once

#include "bibstyle/BibStyleRec.h"
#include "bibstyle/ContentCacheFile.h"
#include "foundation/files/CFileUtils.h"

namespace Orvane {

struct BibStyleInfoRecEx {
    BibStyleInfoRec info;
    CPath path;
    FileTime modificationTime;
    bool complete = false; // Otherwise it comes from the cache file, which keeps only the category.
};

// The styles that there are, by name, so that listing them opens only the files that are new or changed.
// For one thread.
class CStyleCache {
public:
    using Entries = std::map<std::wstring, BibStyleInfoRecEx>;

    static CStyleCache& GetInstance();

    // Brings the entries up to date with the built-in folder and the user's, whose styles hide the built-in
    // ones of the same name. Call it before each use.
    const Entries& LoadStyles(const CPath& userFolder);
    const Entries& GetStyleInfoMap() const { return m_entries; }
    // With `readIfMissing` the information is always complete; without, no file is opened.
    bool GetStyleInfoWithPath(const CPath& path, BibStyleInfoRec& info, bool readIfMissing);

private:
    // Lists both folders, opening only the styles that the table doesn't know as they are now.
    void scan(const CPath& userFolder);
    // Takes a record of the cache file when its style is still as it was; false for a stale one.
    bool CheckRec(const CContentFileInfo& record);
    void writeCacheFile() const;
    // Null when the file has no entry or has changed since.
    BibStyleInfoRecEx* currentEntry(const CPath& path);

    Entries m_entries;
    // The built-in folder and the user's, as they were when last listed; the first names the cache's folder.
    std::optional<CContentDirInfo> m_builtIn;
    CContentDirInfo m_user;
};

} // namespace Orvane
