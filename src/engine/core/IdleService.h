#pragma once

#include "services/IIdleService.h"

#include <vector>

namespace Engine {

// Shares the application's idle time among the engine's housekeeping tasks.
class IdleService final : public CBaseObject<OVServices::IIdleService> {
public:
    // Works for a few milliseconds and answers true while more remains. One that throws has finished.
    using Task = std::function<bool()>;

    static IdleService& instance();

    // For the life of the process; call it while registering.
    void addTask(Task task);
    // Tells the application that some task has work again. On the main thread only.
    void wake();

    bool OnIdle() override;
    void SetWakeCallback(std::function<void()> wake) override;

private:
    IdleService() { AddRef(); }

    std::vector<Task> m_tasks;
    std::function<void()> m_wake;
    bool m_woken = false;
};

} // namespace Engine
