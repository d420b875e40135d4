#pragma once

#include "engine/store/files/FileLink.h"

#include <filesystem>

namespace Engine {

class Library;

// The stored files that a change of links makes and gives up, noted as it goes in a hidden file at the top of
// the data folder, each before it is made: a change of many records' links, or an edit of one record's
// attachments or figure, whose files are made before the record that uses them is stored. A program stopped
// before the change was stored, or before it released the files that it replaced, leaves them noted, and the
// next opening of the library releases each that no record uses (`ReleaseAbandoned`): else they would lie in
// the folder for good, and hold the name that the next rename wants.
class FilesInDoubt {
public:
    explicit FilesInDoubt(const Library& library);
    // Once the change is stored or undone, and its files released.
    ~FilesInDoubt();
    FilesInDoubt(const FilesInDoubt&) = delete;
    FilesInDoubt& operator=(const FilesInDoubt&) = delete;

    void note(const FileLink& link);

    // What stopped programs of this machine noted for the library.
    static void ReleaseAbandoned(const Library& library);

private:
    std::filesystem::path m_path;
    int m_descriptor = -1;
};

} // namespace Engine
