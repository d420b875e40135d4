#pragma once

#include "foundation/files/CFileUtils.h"

#include <vector>

// What is known of a content file without opening it.
struct CContentFileInfo {
    CPath path;
    std::string info;
    FileTime time;
};

// The file that keeps such records from one run to the next, in the application-support folder. It is only a
// cache: what can't be read or written is passed over in silence.
class ContentCacheFile {
public:
    // A file that was written for another folder of shipped content reads as empty.
    ContentCacheFile(const CPath& name, CPath contentFolder);

    std::vector<CContentFileInfo> ReadCacheFile() const;
    void WriteCacheFile(const std::vector<CContentFileInfo>& records) const;

private:
    CPath m_path;
    CPath m_contentFolder;
};
