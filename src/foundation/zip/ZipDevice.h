#pragma once

#include <minizip/ioapi.h>

class QIODevice;

// Lets minizip work on an open device, so that an archive can lie in a file or in memory.
zlib_filefunc64_def ZipFunctionsFor(QIODevice& device);
