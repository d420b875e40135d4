#pragma once

#include "foundation/files/CPath.h"

enum class FileKind {
    Library,           // .qmk
    LibraryPackage,    // A folder named .qmkp, with a library inside.
    TeamLibrary,       // .qmtl
    CompressedLibrary, // .qmkx
    Style,             // .qms
    Filter,            // .qmf
    Connection,        // .qmz
    IndexedRecord,     // .qmr
    Folder,
    Other,
};

// Told by the extension, in any case.
FileKind KindOfFile(const CPath& path);

// The library inside a package (empty when it holds none); any other path as it is.
CPath LibraryFileOf(const CPath& path);
// The package that holds a library file; any other path as it is.
CPath PackageOrFileOf(const CPath& path);
