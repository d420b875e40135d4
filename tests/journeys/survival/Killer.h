#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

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
    ~Killer();
    Killer(const Killer&) = delete;
    Killer& operator=(const Killer&) = delete;

    // True from just before the signal is sent.
    bool hasKilled() const { return m_killed; }

private:
    std::atomic<bool> m_killed = false;
    std::thread m_thread;
};
