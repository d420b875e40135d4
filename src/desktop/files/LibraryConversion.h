#pragma once

#include "foundation/files/CPath.h"

// Libraries that an earlier release has written must be converted before they open.
namespace LibraryConversion {

// Of a library file or a package.
bool needsConversion(const CPath& path);

// Asks whether to convert the library or package and where to, and answers the converted one. Empty when
// the user has declined or has been told of a failure.
CPath convertOnOpening(const CPath& path);

// The converted library takes the old one's place. False when the user has been told of a failure.
bool convertInPlace(const CPath& library);

} // namespace LibraryConversion
