/*
 * Gives a benchmark a throwaway home and environment, times its actions and prints a table of
 * figures against their targets. The constructor changes environment variables that Qt reads at
 * its start, so a Bench has to exist before the application object. The timing methods pass their
 * median to report, which prints it, remembers a missed target for exitCode and appends the figure
 * to a file if one is asked for. The free functions measure stalls of the event loop and memory,
 * the latter from /proc, for this process or another.
 */
#include "support/Bench.h"

#include "foundation/text/TextPieces.h"
#include "support/BenchDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// The benchmark's name, without "bench_".
std::string area()
{
    std::string name = program_invocation_short_name;
    return name.starts_with("bench_") ? name.substr(6) : name;
}

// Does nothing unless QM_BENCH_TABLE names a file. Otherwise it appends one line of nine fields
// parted by tabs, so that several benchmarks can add to the same table; the SQLite field is empty
// when there is no such figure.
void addToTable(std::string_view name, std::int64_t size, double measured, double target,
                std::string_view unit, std::optional<double> bareSqliteMs)
{
    const QByteArray path = qgetenv("QM_BENCH_TABLE");
    if (path.isEmpty())
        return;
    // Benchmarks whose library has no size of theirs leave it out.
    const std::string references = qEnvironmentVariableIsSet("QM_BENCH_REFERENCES")
                                       ? std::to_string(Bench::references())
                                       : std::string();
    double load = 0;
    getloadavg(&load, 1);
    char line[512];
    std::snprintf(line, sizeof line, "%s\t%.*s\t%s\t%lld\t%.6g\t%.*s\t%.6g\t%s\t%.1f\n", area().c_str(),
                  static_cast<int>(name.size()), name.data(), references.c_str(),
                  static_cast<long long>(size), measured, static_cast<int>(unit.size()), unit.data(), target,
                  bareSqliteMs ? std::to_string(*bareSqliteMs).c_str() : "", load);
    std::ofstream(path.toStdString(), std::ios::app) << line;
}

// A benchmark stopped by a signal (a time-out's, or Ctrl-C) never runs the
// destructor that removes its home, and a million references' home holds
// gigabytes. A small process of its own waits for the benchmark to go, however it
// goes, and removes the home then: it reads a pipe whose only writer is the
// benchmark, which the benchmark's own children don't inherit.
void RemoveWhenGone(const QString& home)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    const QByteArray path = home.toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        // Out of the benchmark's process group, so that the Ctrl-C or time-out
        // that stops the benchmark doesn't stop this as well, and with only the
        // pipe's reading end, so that nothing waiting for the benchmark's output
        // or files waits for this process too.
        setsid();
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaction(signal, &ignore, nullptr);
        // Closes every descriptor but the reading end: with reading 5, those are 0 to 4 and 6
        // upwards. This process's copy of the writing end must go too, or it would be a writer
        // itself and its read would never end. With reading 0, the first range would wrap round to
        // all descriptors, hence the test.
        const int reading = ends[0];
        if (reading > 0)
            close_range(0, reading - 1, 0);
        close_range(reading + 1, ~0U, 0);
        char byte;
        // Nothing is ever written, so read blocks until the last writer is gone and then returns
        // 0. An error returns -1 and is tried again.
        while (read(reading, &byte, 1) != 0) {
        }
        // With -f, rm doesn't complain of a home that is already removed. _exit is reached only if
        // rm can't be started, and skips the exit handlers inherited from the benchmark.
        execl("/bin/rm", "rm", "-rf", "--", path.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The benchmark keeps the writing end open on purpose and never closes it: the kernel does at
    // its end, which is the signal. Only without a child is it closed here.
    close(ends[0]);
    if (child < 0)
        close(ends[1]);
}

} // namespace

Bench::Bench() : m_home(QDir::tempPath() + "/qm-bench-XXXXXX")
{
    RemoveWhenGone(m_home.path());
    qputenv("HOME", m_home.path().toUtf8());
    // If set, these would take precedence over HOME and lead to the user's own folders.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);
    // For its owner alone, as XDG asks of a runtime folder.
    QDir(m_home.path()).mkdir("run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_home.filePath("run").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchDialogs::Watch(std::chrono::seconds(30));

    double load = 0;
    getloadavg(&load, 1);
    std::printf("Load %.1f on %u cores\n%-52s %9s %12s %9s %12s\n", load, std::thread::hardware_concurrency(),
                "", "size", "measured", "target", "SQLite alone");
}

// Read once and kept. An unset variable, text that doesn't parse, 0 and negative numbers all give
// 100,000. Benchmarks call this for constants set before main, which a static inside the function
// allows.
int Bench::references()
{
    static const int count = [] {
        const QByteArray text = qgetenv("QM_BENCH_REFERENCES");
        const auto parsed = Common::ParseInteger(std::string_view(text.constData(), text.size()));
        return parsed && *parsed > 0 ? static_cast<int>(*parsed) : 100'000;
    }();
    return count;
}

void Bench::time(std::string_view name, std::int64_t size, double targetMs,
                 const std::function<void()>& action, const std::function<void()>& bareSqlite)
{
    timeMedian(name, size, targetMs, 1, action, bareSqlite);
}

void Bench::timeMedian(std::string_view name, std::int64_t size, double targetMs, int runs,
                       const std::function<void()>& action, const std::function<void()>& bareSqlite)
{
    const double measured = MedianMillisecondsOf(runs, action);
    report(name, size, measured, targetMs, "ms",
           bareSqlite ? std::optional(MedianMillisecondsOf(runs, bareSqlite)) : std::nullopt);
}

int Bench::exitCode() const
{
    return m_missed || BenchDialogs::AnyUnanswered() ? 1 : 0;
}

void Bench::report(std::string_view name, std::int64_t size, double measured, double target,
                   std::string_view unit, std::optional<double> bareSqliteMs)
{
    std::printf("%-52s %9lld %9.1f %-2s", std::string(name).c_str(), static_cast<long long>(size), measured,
                std::string(unit).c_str());
    if (target != kNoTarget)
        std::printf(" %9g", target);
    else if (bareSqliteMs)
        std::printf(" %9s", "");
    if (bareSqliteMs)
        std::printf(" %9.1f ms", *bareSqliteMs);
    // A figure equal to its target still meets it: 200 against 200 passes, 200.1 is missed.
    if (target != kNoTarget && measured > target) {
        std::printf("  MISSED");
        m_missed = true;
    }
    std::puts("");
    std::fflush(stdout);
    addToTable(name, size, measured, target, unit, bareSqliteMs);
}

// Handling events can post new ones, so several rounds are served. Timers that aren't due yet are
// not waited for.
void ServeEvents()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

double MillisecondsOf(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A timer of 1 ms ticks in the event loop, and whatever holds the loop up shows as a longer gap
// between two ticks. done is asked at each tick, after the gap is taken; if it never answers true,
// this never returns.
double LongestStallUntil(const std::function<bool()>& done)
{
    QElapsedTimer gap;
    double longest = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        if (done())
            loop.quit();
    });
    gap.start();
    tick.start();
    loop.exec();
    return longest;
}

double LongestWaitOfTheWindow(const std::function<void()>& action)
{
    // The gap in milliseconds above which a wait is printed: none without QM_BENCH_GAPS, 25 for
    // "25", and 40 if it is set to 0 or to no number.
    static const double printedPast = [] {
        if (!qEnvironmentVariableIsSet("QM_BENCH_GAPS"))
            return std::numeric_limits<double>::infinity();
        const int given = qEnvironmentVariableIntValue("QM_BENCH_GAPS");
        return given > 0 ? double(given) : 40.0;
    }();
    QElapsedTimer clock, gap;
    double longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double late = double(gap.nsecsElapsed()) / 1e6;
        if (late > printedPast) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("    wait of %.1f ms ending at %.0f ms, %ld.%06ld s by the monotonic clock\n", late,
                        double(clock.nsecsElapsed()) / 1e6, static_cast<long>(now.tv_sec),
                        now.tv_nsec / 1000);
        }
        longest = std::max(longest, late);
        gap.restart();
    });
    clock.start();
    gap.start();
    tick.start();
    action();
    QCoreApplication::processEvents();
    // Counts the stretch since the last tick as well. An action that never serves events has no
    // ticks while it runs, and its whole time is still seen.
    return std::max(longest, double(gap.nsecsElapsed()) / 1e6);
}

double MedianMillisecondsOf(int runs, const std::function<void()>& action)
{
    std::vector<double> times(runs);
    std::ranges::generate(times, [&] { return MillisecondsOf(action); });
    return Median(std::move(times));
}

// Takes the upper middle without averaging: of 21 values the 11th, of 4 the third. There must be
// at least one value.
double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// The second number of statm is the resident pages: 25,600 pages of 4,096 bytes give 104.9 MB, in
// millions of bytes. Process 0 means this one, and a process that is gone gives 0.
double ResidentMegabytes(qint64 processId)
{
    std::ifstream statistics("/proc/" + (processId ? std::to_string(processId) : "self") + "/statm");
    double allPages = 0, residentPages = 0;
    statistics >> allPages >> residentPages;
    return residentPages * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

double PeakResidentMegabytes(qint64 processId)
{
    std::ifstream status("/proc/" + (processId ? std::to_string(processId) : "self") + "/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives the peak in units of 1,024 bytes, so 300,000 kB become 307.2 MB. stod
        // skips the blanks before the number and stops at the unit.
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) * 1024 / 1e6;
    }
    return 0;
}

double HeapMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / 1e6;
}

void ResetPeakMemory()
{
    malloc_trim(0); // What earlier work freed would otherwise count.
    // Writing 5 sets the kernel's peak back to what is resident now, so PeakResidentMegabytes then
    // tells the peak since this call.
    std::ofstream("/proc/self/clear_refs") << "5";
}
