/*
 * Threads draw the next index from one shared counter until it reaches `count`, so uneven work
 * spreads itself.
 */
#include "programs/qmindex/InParallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kMostThreads = 8;

} // namespace

void inParallel(std::size_t count, const std::function<void(std::size_t index)>& work)
{
    std::atomic<std::size_t> next = 0;
    const auto some = [&] {
        for (std::size_t index; (index = next++) < count;)
            work(index);
    };
    // Joined as the vector is destroyed, before `next` goes; a core count of 0 (unknown) leaves
    // the caller working alone.
    std::vector<std::jthread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) - 1);
    for (std::jthread& thread : threads)
        thread = std::jthread(some);
    some();
}
