#pragma once

#include "foundation/files/CPath.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// True when the program is running already and has taken the files. Otherwise this process is the one
// that the suite's other programs reach from now on, unless one of another kind runs, as a word processor
// that stands for another version: that one takes no files of this kind, and this process runs by itself.
bool HandOverToRunningInstance(std::string_view program, const std::vector<CPath>& files,
                               std::optional<std::int64_t> kind = std::nullopt);

// `receive` gets what later launches hand over, which may be nothing; null ends that. With a kind, what a
// launch of another kind hands over is refused.
void ReceiveFilesOfLaterInstances(std::function<void(const std::vector<CPath>&)> receive,
                                  std::optional<std::int64_t> kind = std::nullopt);
