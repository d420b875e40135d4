#pragma once

#include "foundation/files/CPath.h"

#include <vector>

// Opens what the user is to see at launch: the files that were named, and unless there is a library among
// them, what the preferences ask for.
void OpenFirstLibraries(const std::vector<CPath>& files);
