#pragma once

#include "foundation/files/CPath.h"
#include "services/IProgress.h"

namespace Engine {

// Makes a new library of what can still be read of a damaged one, and answers how many records that is. They
// keep their numbers and files, and the library its id, so citations still find them. The source is only
// read.
int RecoverLibrary(const CPath& path, const CPath& newPath, OVServices::IProgress* progress);

} // namespace Engine
