#pragma once

#include "foundation/files/CFileReplacement.h"

#include <minizip/ioapi.h>

class QIODevice;

// Lets minizip work on an open device, so that an archive can lie in a file or in memory.
zlib_filefunc64_def ZipFunctionsFor(QIODevice& device);
// Lets minizip write a new file, which keeps the reason of a failed write for its status.
zlib_filefunc64_def ZipFunctionsFor(CFileReplacement& file);
