#pragma once

#include "foundation/files/CPath.h"

// The save panel in which the user names a new library, with a check box for making it a package.
namespace NewLibraryPanel {

// The path for the library file, at which the engine can now create it: a package's folder has been made,
// and what the user agreed to replace has been deleted. None of that happens to a library that is open, or
// to `source`, the library from which the new one is to be made. Empty when cancelled.
CPath runPicker(const std::wstring& title, const CPath& folder, const std::wstring& name,
                const CPath& source = {});

// Makes the package's folder and answers the path for the library in it. Empty when the user has been told
// why not.
CPath preparePackage(const CPath& chosen);

} // namespace NewLibraryPanel
