#pragma once

#include "foundation/files/CFileUtils.h"

#include <functional>
#include <vector>

// What is known of a content file without opening it.
struct CContentFileInfo {
    CPath path;
    std::string info;
    FileTime time;

    // Whether a file of this time is still the one recorded: to the microsecond, or to the second where
    // either time has no fraction, as a copy that keeps only seconds leaves it.
    static bool IsCurrent(FileTime file, FileTime recorded);
};

// A content folder as it was when its files were last listed.
struct CContentDirInfo {
    CPath path;
    std::optional<FileTime> time; // None when unreadable, or too new to tell a later change from it.

    static CContentDirInfo remember(const CPath& folder);
    // True for another folder, or when the folder's time moved by a whole second or more.
    bool FolderHasChanged(const CPath& folder) const;
};

// The file that keeps such records from one run to the next, in the application-support folder, and the
// template of it that ships with the content. It is only a cache: what can't be read or written is passed
// over in silence.
class ContentCacheFile {
public:
    // Takes one record into the caller's table; false when the record is stale.
    using CheckRec = std::function<bool(const CContentFileInfo&)>;

    // A file that was written for another folder of shipped content reads as invalid. The template lies in
    // the shipped Product-Support folder unless another is given.
    ContentCacheFile(const CPath& name, CPath contentFolder, const CPath& templateFolder = {});

    // Brings in the shipped template first when it is newer than the file, then reads the file. False when
    // the file is missing, empty, for another folder or gone stale: then nothing that `check` took counts.
    bool ReadCacheFile(const CheckRec& check) const;
    bool doReadCacheFile(const CheckRec& check) const;
    // Replaces the file with the records of the template whose files are still there.
    void writeCacheFromTemplate() const;
    void WriteCacheFile(const std::vector<CContentFileInfo>& records) const;

    // Writes the template of content files named relative to their folder.
    [[nodiscard]] static bool WriteTemplate(const CPath& file, const std::vector<CContentFileInfo>& records);

    // So many stale records make the whole file stale, and the rest is not looked at.
    static constexpr int kStaleLimit = 10;

private:
    bool checkTemplate() const;

    CPath m_path;
    CPath m_template;
    CPath m_contentFolder;
};
