#pragma once

#include "foundation/files/CPath.h"

#include <vector>

// Moves that happen all or not at all: unless they are committed, they are taken back when this goes.
class FileMoves {
public:
    FileMoves() = default;
    ~FileMoves() { rollBack(); }
    FileMoves(const FileMoves&) = delete;
    FileMoves& operator=(const FileMoves&) = delete;

    // Moves what there is of a library, its file and its data folder. Never overwrites.
    [[nodiscard]] bool moveLibrary(const CPath& from, const CPath& to);
    void commit() { m_done.clear(); }
    // False when something could not be put back.
    bool rollBack();

private:
    bool move(const CPath& from, const CPath& to);

    std::vector<std::pair<CPath, CPath>> m_done;
};

CPath DataFolderOf(const CPath& library);
