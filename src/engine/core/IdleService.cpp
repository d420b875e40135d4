#include "engine/core/IdleService.h"

#include "engine/core/Guard.h"

namespace Engine {

IdleService& IdleService::instance()
{
    static IdleService* const service = new IdleService;
    return *service;
}

void IdleService::addTask(Task task)
{
    m_tasks.push_back(std::move(task));
}

void IdleService::wake()
{
    m_woken = true;
    if (m_wake)
        m_wake();
}

bool IdleService::OnIdle()
{
    m_woken = false;
    bool more = false;
    for (const Task& task : m_tasks)
        more |= GuardOr(false, task);
    return more || m_woken; // One task may have made work for another that had had its turn.
}

void IdleService::SetWakeCallback(std::function<void()> wake)
{
    m_wake = std::move(wake);
}

} // namespace Engine
