#pragma once

#include "foundation/files/CPath.h"
#include "services/IDatabaseExtension.h"

#include <functional>

// What is done to a library's file and data folder while it is not open.
namespace Engine {

// Makes the data folder, and the file through `write`, which is given another name to write it under. Then
// `complete` runs. If anything fails, neither is left. Never overwrites.
void CreateLibraryFiles(const CPath& path, const std::function<void(const CPath&)>& write,
                        const std::function<void()>& complete);
// Refuses a library that is open.
void DeleteLibraryFiles(const CPath& path);
// By this program or another; false where there is no file.
bool IsLibraryInUse(const CPath& path);

// The file that has a library's records: its own, or while that is empty the snapshot in its data folder.
CPath FileWithRecords(const CPath& path);
// Moves that snapshot into place; any other library is left as it is.
void FinishExpandedLibrary(const CPath& path);

Quillmark::IDatabaseExtension::LibraryFormat FormatOfLibrary(const CPath& path);
// The source is left as it is.
void ConvertLibrary(const CPath& path, const CPath& newPath);

} // namespace Engine
