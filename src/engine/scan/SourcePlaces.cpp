/*
 * Keeps the places of characters as runs of equal width and finds one by a binary search over the
 * runs. Appending a place and stretching the last one both keep the runs in order of their first
 * index, which the search relies on.
 */
#include "engine/scan/SourcePlaces.h"

#include "engine/core/Guard.h"

#include <algorithm>
#include <limits>

namespace Engine {

std::size_t SourcePlaces::push_back(SourceRange place)
{
    Require(m_size < std::numeric_limits<std::uint32_t>::max() &&
                place.end - place.begin <= std::numeric_limits<std::uint32_t>::max(),
            Status::ScanTooLarge);
    const auto width = static_cast<std::uint32_t>(place.end - place.begin);
    const Run* last = m_runs.empty() ? nullptr : &m_runs.back();
    ++m_size;
    // A run begun at 100 with first 0 and width 1 takes a fourth character only if that starts at
    // 103.
    if (last && last->width == width &&
        last->begin + std::size_t(m_size - 1 - last->first) * width == place.begin)
        return 0;
    m_runs.push_back({place.begin, m_size - 1, width});
    return sizeof(Run);
}

std::size_t SourcePlaces::extendLast(std::size_t end)
{
    const SourceRange last = back();
    if (last.end == end)
        return 0;
    Require(end - last.begin <= std::numeric_limits<std::uint32_t>::max(), Status::ScanTooLarge);
    const bool alone = m_runs.back().first + 1 == m_size;
    // The width belongs to the whole run, so the last character gets its own before it changes.
    // The old run needs no trimming, as the lookup prefers the later one.
    if (!alone)
        m_runs.push_back({last.begin, m_size - 1, 0});
    m_runs.back().width = static_cast<std::uint32_t>(end - last.begin);
    return alone ? 0 : sizeof(Run);
}

void SourcePlaces::shift(std::size_t offset)
{
    for (Run& run : m_runs)
        run.begin += offset;
}

SourceRange SourcePlaces::operator[](std::size_t index) const
{
    // The run before the first that starts past the index: with firsts 0 and 5, index 4 finds the
    // run at 0.
    const Run& run = *std::prev(
        std::ranges::upper_bound(m_runs, index, {}, [](const Run& each) { return std::size_t(each.first); }));
    const std::size_t begin = run.begin + (index - run.first) * run.width;
    return {begin, begin + run.width};
}

} // namespace Engine
