/*
 * Reads the process's memory figures from /proc: the constructor resets the peak and notes the
 * resident size, and rise() gives how far the peak since then lies above it.
 */
#include "support/MemoryPeak.h"

#include <QFile>
#include <QRegularExpression>

#include <malloc.h>

namespace {

// The allocator's own first size of a block that it maps alone; set, it stays there.
constexpr int kLargeBlock = 128 * 1024;

std::uint64_t StatusBytes(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line "VmRSS:  2048 kB" gives 2048 * 1024 = 2097152; without a match the capture is empty
    // and the result 0.
    const QRegularExpressionMatch match =
        QRegularExpression(QString(field) + R"(:\s*(\d+) kB)").match(QString::fromLatin1(status.readAll()));
    return match.captured(1).toULongLong() * 1024;
}

} // namespace

MemoryPeak::MemoryPeak()
{
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    if (QFile reset("/proc/self/clear_refs"); reset.open(QIODevice::WriteOnly))
        reset.write("5");
    m_start = StatusBytes("VmRSS");
}

std::uint64_t MemoryPeak::rise() const
{
    const std::uint64_t peak = StatusBytes("VmHWM");
    // The values are unsigned, so a peak below the start would wrap to a huge rise.
    return peak > m_start ? peak - m_start : 0;
}
