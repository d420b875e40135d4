#pragma once

#include <cstddef>
#include <functional>

// Calls `work` with each index below `count`, on several threads, this one among them.
void inParallel(std::size_t count, const std::function<void(std::size_t index)>& work);
