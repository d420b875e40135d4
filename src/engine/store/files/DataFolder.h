#pragma once

#include "engine/store/files/FileLink.h"

#include <functional>

namespace Engine {

// The folder N.Data beside the library N.qmk: attached files, figures, and whatever can be rebuilt. It knows
// nothing of which files are in use. What it adds is on the disk when the call returns.
class DataFolder {
public:
    // In bytes of UTF-8.
    static constexpr std::size_t kMaxNameLength = 200;

    explicit DataFolder(const CPath& libraryPath);

    const CPath& path() const { return m_path; }
    CPath snapshot() const { return m_path / "library.snapshot"; }
    // The file behind a link of either kind; it need not exist. Empty for a web address, and for a stored
    // name that a symbolic link leads out of the folder.
    CPath fileOf(const FileLink& link) const;

    // Told of a file's link before the file is made.
    using Placing = std::function<void(const FileLink&)>;

    // The name is made fit for a file first. A source may be a folder.
    FileLink addCopy(Field field, const CPath& source, std::string_view name,
                     const Placing& placing = {}) const;
    FileLink addBytes(Field field, std::string_view bytes, std::string_view name,
                      const Placing& placing = {}) const;
    // Gives a stored file a second name, so that the first can still be gone back to.
    FileLink addRenamed(const FileLink& link, std::string_view name, const Placing& placing = {}) const;
    // Puts a copy exactly where a link leads.
    void addCopyAs(const FileLink& link, const CPath& source) const;
    // Puts a copy in place of the file where a link leads, which is whole, old or new, at every moment.
    // Another name of the old file keeps the old one.
    void replace(const FileLink& link, const CPath& source) const;
    // What a stopped program of this machine left half made at the top of the folder goes, as a copy that
    // was to be added or to replace a file.
    void removeAbandoned() const;
    // Only stored files are ever removed.
    void remove(const FileLink& link) const;

    // Without the characters that some file systems refuse, and not too long; the extension is kept.
    static std::string FitName(std::string_view name);

private:
    FileLink freshLink(Field field, std::string_view name) const;
    // What a stopped writer left in the folder of a stored file, where writers of earlier versions made their
    // copies: cleared when the file is replaced or removed, since no one walks the folders of attachments for
    // it, and it would keep the folder when its last file goes. Only a folder of its own, not the top or a
    // part's folder of many.
    void removeAbandonedBeside(const CPath& file) const;
    void place(const FileLink& link, const std::function<bool(const CPath&)>& write) const;
    // Every file comes into the folder this way: written at its top under a staging name, and renamed to
    // `target` in one step, so that a program stopped before that leaves it where the next writer, or
    // opening the library, finds it.
    void stage(const CPath& target, const std::function<bool(const CPath&)>& write) const;

    CPath m_path;
};

// Makes `target` another name of the file, or a copy where that can't be.
bool LinkOrCopy(const CPath& source, const CPath& target);

} // namespace Engine
