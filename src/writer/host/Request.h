#pragma once

#include "foundation/files/CPath.h"

#include <vector>

namespace Writer {

// What the command line asks for. Style and commands are for the last of the files.
struct Request {
    std::vector<CPath> files;
    QString style;
    std::vector<std::string> commands;
    CPath saveAs;
    int hostVersion = 16; // WordProcessor::majorVersion
};

} // namespace Writer
