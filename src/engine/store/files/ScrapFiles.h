#pragma once

#include "foundation/files/CPath.h"

namespace Engine {

// The files of records on the clipboard, kept in the user's cache so that they outlast the records. They are
// too large for the clipboard itself, and on the library's own volume keeping them costs no copy.
class ScrapFiles {
public:
    // For a new scrap. Without a commit, what it has kept goes again.
    ScrapFiles();
    // Of a scrap that is being read. The id is checked.
    explicit ScrapFiles(std::string_view id);
    ~ScrapFiles();
    ScrapFiles(const ScrapFiles&) = delete;
    ScrapFiles& operator=(const ScrapFiles&) = delete;

    const std::string& id() const { return m_id; }
    // Answers the number by which to find the file again.
    std::uint32_t keep(const CPath& file);
    // Gives up the files of all earlier scraps but the last.
    void commit();
    // Throws SourcePdfMissing when it has been given up.
    CPath find(std::uint32_t number) const;

private:
    CPath folder() const;

    std::string m_id;
    std::uint32_t m_uncommitted = 0;
};

} // namespace Engine
