/*
 * Waiting tasks get turns from the front of a queue; parked ones sit out until added again or
 * reset. DoIdleTasks parks a task before running its slice, and its place afterwards shows whether
 * the slice stopped or restarted it. Tasks in a slice are tracked separately, so a nested event
 * loop can't re-enter them.
 */
#include "desktop/shell/idle/CIdleTaskManager.h"

#include "desktop/shell/idle/CIdleTask.h"
#include "foundation/failure/StatusError.h"

namespace {

// A pass that has lasted longer may have waited for events.
constexpr std::chrono::milliseconds kLongestKnownPass{32};

bool holds(const auto& tasks, const CIdleTask* task)
{
    return std::ranges::find(tasks, task) != tasks.end();
}

} // namespace

CIdleTaskManager& CIdleTaskManager::shared()
{
    static auto& manager = *new CIdleTaskManager; // Outlives static tasks.
    return manager;
}

void CIdleTaskManager::AddTask(CIdleTask* task)
{
    if (!holds(m_waiting, task))
        enqueue(task);
    emit taskAdded();
}

void CIdleTaskManager::RemoveTask(CIdleTask* task)
{
    std::erase(m_waiting, task);
    // The entry in m_inSlice stays until DoIdleTasks pops it.
    std::erase(m_parked, task);
}

bool CIdleTaskManager::DoIdleTasks()
{
    const auto next = nextDue();
    if (next == m_waiting.end())
        return false;
    CIdleTask* task = *next;
    m_waiting.erase(next);
    m_parked.push_back(task);

    bool again = false;
    m_inSlice.push_back(task);
    const bool succeeded = RunReportingFailures([&] { again = task->OnIdleTask(); });
    m_inSlice.pop_back();

    // A task that is no longer parked has been stopped, restarted or destroyed.
    if (!succeeded)
        RemoveTask(task);
    else if (again && holds(m_parked, task))
        enqueue(task);
    return hasDueTasks();
}

void CIdleTaskManager::ResetIdleTasks()
{
    // A task still in its slice stays parked, so that its own answer decides whether it is due
    // again.
    for (CIdleTask* task : std::exchange(m_parked, {}))
        (holds(m_inSlice, task) ? m_parked : m_waiting).push_back(task);
}

bool CIdleTaskManager::hasDueTasks() const
{
    return nextDue() != m_waiting.end();
}

bool CIdleTaskManager::hasWork() const
{
    return hasDueTasks() || std::ranges::any_of(m_parked, &CIdleTask::IsWaiting);
}

std::optional<std::chrono::milliseconds> CIdleTaskManager::timeInPass() const
{
    // The cast drops fractions: 32.9 ms counts as 32 and is answered, 33 ms is not.
    const auto time =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_passBegan);
    return time <= kLongestKnownPass ? std::optional(time) : std::nullopt;
}

std::deque<CIdleTask*>::const_iterator CIdleTaskManager::nextDue() const
{
    return std::ranges::find_if(m_waiting, [this](CIdleTask* task) { return !holds(m_inSlice, task); });
}

void CIdleTaskManager::enqueue(CIdleTask* task)
{
    std::erase(m_parked, task);
    // With A and B waiting, an ordinary A that asks for more leaves B, A; a priority A goes in
    // front again.
    m_waiting.insert(task->IsPriority() ? m_waiting.begin() : m_waiting.end(), task);
}
