#include "support/Bench.h"

#include <cstdio>
#include <thread>

#include <unistd.h>

Bench::Bench() : m_home(QDir::tempPath() + "/qm-bench-XXXXXX")
{
    qputenv("HOME", m_home.path().toUtf8());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);
    QDir(m_home.path()).mkdir("run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_home.filePath("run").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    double load = 0;
    getloadavg(&load, 1);
    std::printf("Load %.1f on %u cores\n%-52s %9s %12s %9s\n", load, std::thread::hardware_concurrency(), "",
                "size", "measured", "target");
}

void Bench::time(std::string_view name, std::int64_t size, double targetMs,
                 const std::function<void()>& action)
{
    timeMedian(name, size, targetMs, 1, action);
}

void Bench::timeMedian(std::string_view name, std::int64_t size, double targetMs, int runs,
                       const std::function<void()>& action)
{
    std::vector<double> times(runs);
    std::ranges::generate(times, [&] { return MillisecondsOf(action); });
    std::ranges::sort(times);
    report(name, size, times[runs / 2], targetMs, "ms");
}

void Bench::report(std::string_view name, std::int64_t size, double measured, double target,
                   std::string_view unit)
{
    std::printf("%-52s %9lld %9.1f %-2s", std::string(name).c_str(), static_cast<long long>(size), measured,
                std::string(unit).c_str());
    if (target != kNoTarget) {
        std::printf(" %9g%s", target, measured > target ? "  MISSED" : "");
        m_missed |= measured > target;
    }
    std::puts("");
    std::fflush(stdout);
}

double MillisecondsOf(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double ResidentMegabytes(qint64 processId)
{
    std::ifstream statistics("/proc/" + (processId ? std::to_string(processId) : "self") + "/statm");
    double allPages = 0, residentPages = 0;
    statistics >> allPages >> residentPages;
    return residentPages * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}
