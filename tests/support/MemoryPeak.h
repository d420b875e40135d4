#pragma once

#include <cstdint>

// How far this process's memory has risen above what it held when the object was made, at its highest: the
// peak is started again then (through /proc). From the first such object on, the allocator gives a large
// block back as it is freed, rather than keeping it for later ones, as it otherwise learns to do: so the
// peak is what the code held, not what the allocator kept as the threads came and went.
class MemoryPeak {
public:
    MemoryPeak();

    // In bytes.
    std::uint64_t rise() const;

    // Whether a rise is what the code held, which a bound is asserted of: under the address sanitizer
    // (PRESET=sanitize) what is freed stays aside for a while, up to 256 MB, and counts as held; under the
    // thread sanitizer (PRESET=tsan) its shadow of what is touched counts too, twice as much again.
    static constexpr bool kShowsWhatIsHeld =
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        false;
#else
        true;
#endif
#else
        true;
#endif

private:
    std::uint64_t m_start;
};
