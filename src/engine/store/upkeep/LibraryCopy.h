#pragma once

#include "engine/store/Library.h"
#include "services/IDatabaseExtension.h"

namespace Engine {

// See IDatabaseExtension::CopyLibrary.
void CopyLibrary(Library& source, const CPath& newPath, Quillmark::IDatabaseExtension::CopyOptions options,
                 OVServices::IProgress* progress);

// Gives a library those files of its records that another data folder has, under the same names.
void CopyUsedFiles(const DataFolder& from, const Library& to, OVServices::IProgress* progress);

} // namespace Engine
