#pragma once

#include "foundation/files/CPath.h"

#include <functional>
#include <vector>

// True when the program is running already and has taken the files. Otherwise this process is the one
// that the suite's other programs reach from now on.
bool HandOverToRunningInstance(std::string_view program, const std::vector<CPath>& files);

// `receive` gets what later launches hand over, which may be nothing; null ends that.
void ReceiveFilesOfLaterInstances(std::function<void(const std::vector<CPath>&)> receive);
