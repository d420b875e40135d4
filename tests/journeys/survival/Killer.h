#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// How many times a test kills its program, and the seed of the moments: QM_KILLS and QM_KILL_SEED, or else
// a few from a fixed seed. scripts/kills runs many more.
struct KillPlan {
    int kills;
    std::uint32_t seed;

    static KillPlan fromEnvironment(int fewest);
};

// Sends SIGKILL to a process after a delay, from a thread of its own.
class Killer {
public:
    Killer(qint64 pid, std::chrono::milliseconds delay);
    // At the moment that an item which `counts` is made in one of the folders, as a copy that is being
    // written, or `then` later, or after the delay at the latest.
    Killer(qint64 pid, std::chrono::milliseconds delay, const std::vector<std::string>& folders,
           std::function<bool(std::string_view name)> counts,
           std::chrono::milliseconds then = std::chrono::milliseconds(0));
    ~Killer();
    Killer(const Killer&) = delete;
    Killer& operator=(const Killer&) = delete;

    // True from just before the signal is sent.
    bool hasKilled() const { return m_killed; }

private:
    void kill(qint64 pid);

    std::atomic<bool> m_killed = false;
    std::thread m_thread;
};
