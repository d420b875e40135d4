#pragma once

#include "foundation/files/CPath.h"

#include <QTemporaryDir>

// A folder that goes, with what it holds, at the end of the test.
class TemporaryFolder {
public:
    CPath path() const { return m_folder.path(); }
    CPath operator/(const CPath& name) const { return path() / name; }
    // Creates a file, and the folders above it.
    CPath write(const CPath& name, std::string_view bytes) const;

private:
    QTemporaryDir m_folder;
};

// Empty when the file can't be read.
std::string ContentsOf(const CPath& file);
