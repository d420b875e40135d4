#pragma once

#include "foundation/files/CPath.h"

#include <QTemporaryDir>

#include <functional>
#include <vector>

// One run of a benchmark. Make it first in main: it gives the program a home of its own, off screen, so that
// the user's settings neither count nor change, and fails it on a dialog that nobody answers (BenchDialogs).
// Each figure is printed as a row: name, size, measured, target, and for some the time that SQLite alone
// takes for the same work. When QM_BENCH_TABLE names a file, the rows are added to it too, for scripts/bench
// to print one table of all benchmarks. A name that begins with spaces is a figure of the row above it, whose
// name the table puts before its own.
//
//     Bench bench;
//     bench.time("sort by title", Bench::references(), 300, [&] { ... });
class Bench {
public:
    static constexpr double kNoTarget = 0;

    Bench();

    // How many references the benchmark's library holds: QM_BENCH_REFERENCES, else 100,000.
    static int references();

    // For the run's files; it goes at the end.
    CPath folder() const { return m_home.path(); }

    // Runs the action once. `bareSqlite`, when given, is run as often, and its time is shown beside.
    void time(std::string_view name, std::int64_t size, double targetMs, const std::function<void()>& action,
              const std::function<void()>& bareSqlite = {});
    // The medians of several runs.
    void timeMedian(std::string_view name, std::int64_t size, double targetMs, int runs,
                    const std::function<void()>& action, const std::function<void()>& bareSqlite = {});
    void report(std::string_view name, std::int64_t size, double measured, double target,
                std::string_view unit, std::optional<double> bareSqliteMs = {});

    // For main: 1 when a figure has missed its target, or a dialog was left unanswered.
    int exitCode() const;

private:
    QTemporaryDir m_home;
    bool m_missed = false;
};

double MillisecondsOf(const std::function<void()>& action);
// Serves events until `done`, which it asks every millisecond: the longest that this wait was late, for
// which the window could not have answered the user.
double LongestStallUntil(const std::function<bool()>& done);
// Runs the action, which serves the window's events as it reports its progress: the longest that a timer of a
// millisecond waited meanwhile, for which the window could not have answered the user. With QM_BENCH_GAPS
// set, each wait past 40 ms (or the milliseconds that it gives) is printed with when it ended, also by the
// monotonic clock, which `perf record -k CLOCK_MONOTONIC` stamps its samples with.
double LongestWaitOfTheWindow(const std::function<void()>& action);
// Lets a change in a window take effect: it takes a few rounds to become new heights, then new places, then
// pixels.
void ServeEvents();
// The median time of several runs.
double MedianMillisecondsOf(int runs, const std::function<void()>& action);
double Median(std::vector<double> values);
// The memory that a process holds; 0 stands for this one.
double ResidentMegabytes(qint64 processId = 0);
// The most that a process has held since it began, or since the last ResetPeakMemory; 0 stands for this one.
double PeakResidentMegabytes(qint64 processId = 0);
void ResetPeakMemory();
// What this process's allocations hold now.
double HeapMegabytes();
