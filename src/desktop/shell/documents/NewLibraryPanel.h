#pragma once

#include "foundation/files/CPath.h"

// The save panel in which the user names a new library, with a check box for making it a package.
namespace NewLibraryPanel {

// The path for the library file: a package's folder has been made, and the user has agreed to replace what
// is at the path, which is never a library that is open, nor `source`, the library from which the new one is
// to be made. That stays until the new library is whole (`MakeLibraryInPlace`). Empty when cancelled.
// The panel opens in `folder` until one of the same `purpose` has been used (`FilePanel::purpose`).
CPath runPicker(const std::wstring& title, const CPath& folder, const std::wstring& name,
                const CPath& source = {}, const std::string& purpose = {});

// Whether the library file's name leaves room for the names of what writing it keeps beside it, and SQLite
// takes its path. The panel proposes a name cut to fit, and refuses a longer one.
bool hasRoomFor(const CPath& library);

// Makes the package's folder and answers the path for the library in it. Empty when the user has been told
// why not.
CPath preparePackage(const CPath& chosen);

} // namespace NewLibraryPanel
