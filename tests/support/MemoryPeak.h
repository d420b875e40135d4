#pragma once

#include <cstdint>

// How far this process's memory has risen above what it held when the object was made, at its highest: the
// peak is started again then (through /proc).
class MemoryPeak {
public:
    MemoryPeak();

    // In bytes.
    std::uint64_t rise() const;

private:
    std::uint64_t m_start;
};
