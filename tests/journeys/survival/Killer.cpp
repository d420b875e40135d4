#include "journeys/survival/Killer.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>

#include <sys/types.h>

KillPlan KillPlan::fromEnvironment(int fewest)
{
    bool given = false;
    const int kills = qEnvironmentVariableIntValue("QM_KILLS", &given);
    const QByteArray seed = qgetenv("QM_KILL_SEED");
    KillPlan plan{.kills = given ? kills : fewest,
                  .seed = seed.isEmpty() ? 1u : static_cast<std::uint32_t>(seed.toULong())};
    std::printf("%d kills, seed %u\n", plan.kills, plan.seed);
    return plan;
}

Killer::Killer(qint64 pid, std::chrono::milliseconds delay)
    : m_thread([this, pid, delay] {
          std::this_thread::sleep_for(delay);
          m_killed = true;
          // A program that never started has none, and 0 would be this process's whole group.
          if (pid > 0)
              ::kill(static_cast<pid_t>(pid), SIGKILL);
      })
{
}

Killer::~Killer()
{
    m_thread.join();
}
