#pragma once

#include "foundation/files/CPath.h"
#include "services/IDatabase.h"

// Opening and copying a library's files, with the questions and failures that go with that.
namespace LibraryFile {

// The path is a library's or a package's. Null when it was not opened; the user knows why.
CBasePtr<OVServices::IDatabase> readFromFile(const CPath& path);

// Asks for a name and copies the library there.
void saveACopyAs(OVServices::IDatabase& database);

} // namespace LibraryFile
