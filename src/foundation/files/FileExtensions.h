#pragma once

#include "foundation/files/CPath.h"

#include <vector>

// Extensions are given without their dot and compared without regard to case.

bool HasPathExtension(const CPath& path, const std::vector<std::wstring>& extensions);
// Removes one extension, if it is listed.
std::wstring stringByDeletingPathExtensions(std::wstring name, const std::vector<std::wstring>& extensions);
// Appends the extension unless the name has it, in place of one of `extensionsToRemove`.
std::wstring stringByEnsuringPathExtension(std::wstring name, const std::wstring& extension,
                                           const std::vector<std::wstring>& extensionsToRemove = {});
