#pragma once

#include "foundation/files/CPath.h"

#include <vector>

// The libraries that the user had open last, kept from one run to the next.
namespace RecentLibraries {

// The most recent first; those that are gone are left out.
std::vector<CPath> paths();
void note(const CPath& path);
void clear();

} // namespace RecentLibraries
