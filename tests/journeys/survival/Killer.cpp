/*
 * Picks how many kills a test makes and from which seed, and kills a process from a background
 * thread once a delay has passed or a watched folder gains a matching item. Both constructors
 * start the thread at once and end in the same private kill. The destructor joins that thread, so
 * a Killer that goes out of scope blocks its owner until the kill was attempted.
 */
#include "journeys/survival/Killer.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>

KillPlan KillPlan::fromEnvironment(int fewest)
{
    bool given = false;
    const int kills = qEnvironmentVariableIntValue("QM_KILLS", &given);
    const QByteArray seed = qgetenv("QM_KILL_SEED");
    // An unset or non-numeric QM_KILLS gives `fewest`; an empty seed gives 1, but a non-numeric
    // one 0.
    KillPlan plan{.kills = given ? kills : fewest,
                  .seed = seed.isEmpty() ? 1u : static_cast<std::uint32_t>(seed.toULong())};
    std::printf("%d kills, seed %u\n", plan.kills, plan.seed);
    return plan;
}

Killer::Killer(qint64 pid, std::chrono::milliseconds delay)
    : m_thread([this, pid, delay] {
          std::this_thread::sleep_for(delay);
          kill(pid);
      })
{
}

Killer::Killer(qint64 pid, std::chrono::milliseconds delay, const std::vector<std::string>& folders,
               std::function<bool(std::string_view name)> counts, std::chrono::milliseconds then)
    : m_thread([this, pid, delay, folders, counts = std::move(counts), then] {
          const int watch = ::inotify_init1(IN_CLOEXEC);
          for (const std::string& folder : folders)
              ::inotify_add_watch(watch, folder.c_str(), IN_CREATE);
          const auto until = std::chrono::steady_clock::now() + delay;
          alignas(inotify_event) char events[4096];
          bool made = false;
          while (!made) {
              // Recomputed each round, so that items which don't count can't extend the deadline.
              const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  until - std::chrono::steady_clock::now());
              pollfd ready{.fd = watch, .events = POLLIN, .revents = 0};
              if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                  break;
              const ssize_t length = ::read(watch, events, sizeof events);
              for (ssize_t at = 0; at < length;) {
                  const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                  // Events without a name have `len` 0 and are passed over.
                  made = made || (event->len > 0 && counts(event->name));
                  // Records vary in size: `len` covers the name with its padding.
                  at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
              }
          }
          ::close(watch);
          if (made)
              std::this_thread::sleep_for(then);
          kill(pid);
      })
{
}

void Killer::kill(qint64 pid)
{
    // Set even without a valid pid, so that loops waiting on hasKilled end.
    m_killed = true;
    // A program that never started has none, and 0 would be this process's whole group.
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

Killer::~Killer()
{
    m_thread.join();
}
